// The installed application as the desktop sees it: the program, its desktop
// entry, the MIME type of its recordings with their magic, the icons and the
// instrument's udev rule, installed into a temporary prefix.
#include "tests/desktop/controller/replay_recordings.h"

#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;

namespace {

const QString kDesktopId = QStringLiteral(TOVRIN_DESKTOP_ID);
const QString kRecordingType = QStringLiteral("application/x-tovrin-recording");

struct ToolRun {
    int exitCode = -1;
    QByteArray output;
};

ToolRun runTool(const QString& program, const QStringList& arguments) {
    ToolRun run;
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        run.output = program.toUtf8() + " is missing: scripts/install-deps.sh installs it";
        return run;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    run.output = process.readAll();
    return run;
}

} // namespace

class InstallTreeTest : public QObject {
    Q_OBJECT

private:
    QString installed(const QString& relative) const { return prefix_.path() + QLatin1Char('/') + relative; }

    QTemporaryDir prefix_;
    QTemporaryDir files_;

private slots:
    void initTestCase() {
        QVERIFY(prefix_.isValid() && files_.isValid());
        const ToolRun install = runTool(QStringLiteral(TOVRIN_CMAKE_COMMAND),
                                        {QStringLiteral("--install"), QStringLiteral(TOVRIN_BUILD_DIR),
                                         QStringLiteral("--prefix"), prefix_.path()});
        QVERIFY2(install.exitCode == 0, install.output.constData());
        const ToolRun mime = runTool(QStringLiteral("update-mime-database"), {installed(QStringLiteral("share/mime"))});
        QVERIFY2(mime.exitCode == 0, mime.output.constData());
        // This process's MIME database is read once, on first use, from here.
        qputenv("XDG_DATA_DIRS", (installed(QStringLiteral("share")) + QStringLiteral(":/usr/share")).toUtf8());
        qputenv("XDG_DATA_HOME", files_.path().toUtf8());
    }

    void everythingIsInPlace_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("program") << QStringLiteral("bin/TovrinMeasurement");
        QTest::newRow("desktop entry") << QStringLiteral("share/applications/%1.desktop").arg(kDesktopId);
        QTest::newRow("MIME package") << QStringLiteral("share/mime/packages/%1.xml").arg(kDesktopId);
        QTest::newRow("udev rule") << QStringLiteral("lib/udev/rules.d/99-tovrin-vmt620.rules");
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
            QTest::addRow("application icon %d", size)
                << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kDesktopId);
            QTest::addRow("recording icon %d", size)
                << QStringLiteral("share/icons/hicolor/%1x%1/mimetypes/application-x-tovrin-recording.png").arg(size);
        }
    }
    void everythingIsInPlace() {
        QFETCH(QString, path);
        const QFileInfo file(installed(path));
        QVERIFY2(file.isFile(), qPrintable(path));
        if (path.endsWith(u".png")) {
            const QImage icon(file.filePath());
            const int size = path.section(QLatin1Char('/'), 3, 3).section(QLatin1Char('x'), 0, 0).toInt();
            QCOMPARE(icon.size(), QSize(size, size));
            QCOMPARE(icon.pixelColor(size * 15 / 100, size / 2), QColor(Qt::white)); // the badge's tile
        }
        if (path.startsWith(u"bin/")) {
            QVERIFY(file.isExecutable());
        }
    }

    void desktopEntryIsValid() {
        const QString entry = installed(QStringLiteral("share/applications/%1.desktop").arg(kDesktopId));
        const ToolRun validate = runTool(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY2(validate.exitCode == 0 && validate.output.trimmed().isEmpty(), validate.output.constData());
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray& line : {QByteArray("Exec=TovrinMeasurement %f"),
                                      QByteArray("MimeType=application/x-tovrin-recording;"),
                                      QByteArray("Categories=Science;Engineering;"), "Icon=" + kDesktopId.toUtf8()}) {
            QVERIFY2(lines.contains(line), line.constData());
        }
    }

    void recordingsAreRecognised_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("recordingBytes");
        QTest::addColumn<bool>("byContentOnly");
        QTest::addColumn<bool>("recognised");
        QTest::newRow("recording") << QStringLiteral("run.tov") << true << false << true;
        QTest::newRow("recording by its first bytes") << QStringLiteral("run.data") << true << true << true;
        QTest::newRow("empty file named .tov") << QStringLiteral("empty.tov") << false << false << true;
        QTest::newRow("other bytes") << QStringLiteral("notes.data") << false << true << false;
    }
    void recordingsAreRecognised() {
        QFETCH(QString, name);
        QFETCH(bool, recordingBytes);
        QFETCH(bool, byContentOnly);
        QFETCH(bool, recognised);
        const QString path = files_.filePath(name);
        if (recordingBytes) {
            writeRecording(path, {ratiometricBridge()}, {rampBlock(0, 200)});
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (byContentOnly) {
                file.write("calibration notes: bridge 2 mV/V\n");
            }
        }
        const QMimeDatabase database;
        const QMimeType type =
            database.mimeTypeForFile(path, byContentOnly ? QMimeDatabase::MatchContent : QMimeDatabase::MatchDefault);
        QCOMPARE(type.name() == kRecordingType, recognised);
        if (recordingBytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(database.mimeTypeForData(file.read(16)).name(), kRecordingType);
        }
    }
};

QTEST_MAIN(InstallTreeTest)
#include "test_install_tree.moc"
