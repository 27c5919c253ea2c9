// The installed application as the desktop sees it: the program, its desktop
// entry, the MIME type of its recordings with their magic, the icons, the
// instrument's udev rule, the manual page and the package documents,
// installed into a temporary prefix.
#include "program_runner.h"
#include "tests/desktop/controller/replay_recordings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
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
        run.output = program.toUtf8() + " is missing: scripts/install-deps.sh --tests installs it";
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

// This checkout's root: the tests set TOVRIN_TEST_DATA to tests/app.
QString sourceRoot() {
    return QDir(qEnvironmentVariable("TOVRIN_TEST_DATA") + QStringLiteral("/../..")).canonicalPath();
}

// The codes of the README's table of exit codes, in its order.
QStringList readmeExitCodes() {
    QFile readme(sourceRoot() + QStringLiteral("/README.md"));
    if (!readme.open(QIODevice::ReadOnly)) {
        return {};
    }
    static const QRegularExpression row(QStringLiteral(R"(^\| (\d+) \|)"), QRegularExpression::MultilineOption);
    QStringList codes;
    for (auto found = row.globalMatch(QString::fromUtf8(readme.readAll())); found.hasNext();) {
        codes.append(found.next().captured(1));
    }
    return codes;
}

// The titles of the README's parts, in its order.
QStringList readmeParts() {
    QFile readme(sourceRoot() + QStringLiteral("/README.md"));
    if (!readme.open(QIODevice::ReadOnly)) {
        return {};
    }
    static const QRegularExpression heading(QStringLiteral(R"(^## (.+)$)"), QRegularExpression::MultilineOption);
    QStringList parts;
    for (auto found = heading.globalMatch(QString::fromUtf8(readme.readAll())); found.hasNext();) {
        parts.append(found.next().captured(1).replace(QLatin1Char('-'), QStringLiteral("\\-")));
    }
    return parts;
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
        // As the README's recipe installs it.
        const ToolRun install = runTool(QStringLiteral(TOVRIN_CMAKE_COMMAND),
                                        {QStringLiteral("--install"), QStringLiteral(TOVRIN_BUILD_DIR),
                                         QStringLiteral("--prefix"), prefix_.path(), QStringLiteral("--strip")});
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
        QTest::newRow("udev rule") << QStringLiteral("lib/udev/rules.d/70-tovrin-vmt620.rules");
        QTest::newRow("manual page") << QStringLiteral("share/man/man1/TovrinMeasurement.1.gz");
        QTest::newRow("changelog") << QStringLiteral("share/doc/tovrin-measurement/changelog.gz");
        QTest::newRow("copyright") << QStringLiteral("share/doc/tovrin-measurement/copyright");
        QTest::newRow("README") << QStringLiteral("share/doc/tovrin-measurement/README.md.gz");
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
        }
        if (path.startsWith(u"bin/")) {
            QVERIFY(file.isExecutable());
        }
    }

    // The application's badge, and a page for its recordings: a file manager
    // must not show a recording as the program.
    void recordingIconIsItsOwn_data() {
        QTest::addColumn<int>("size");
        for (const int size : {16, 48, 256}) {
            QTest::addRow("%d", size) << size;
        }
    }
    void recordingIconIsItsOwn() {
        QFETCH(int, size);
        const QString folder = installed(QStringLiteral("share/icons/hicolor/%1x%1/").arg(size));
        const QImage application(folder + QStringLiteral("apps/%1.png").arg(kDesktopId));
        const QImage recording(folder + QStringLiteral("mimetypes/application-x-tovrin-recording.png"));
        QVERIFY(!application.isNull() && !recording.isNull());
        QCOMPARE(application.pixelColor(size * 15 / 100, size / 2), QColor(Qt::white)); // the badge's tile
        QCOMPARE(recording.pixelColor(size * 12 / 100, size / 2).alpha(), 0);              // beside the page
        QCOMPARE(recording.pixelColor(size / 2, size * 20 / 100), QColor(Qt::white));      // the page
        QVERIFY(application.convertToFormat(QImage::Format_ARGB32) != recording.convertToFormat(QImage::Format_ARGB32));
    }

    // The manual page comes from the program's own --help: every option the
    // help lists is on the page.
    void manualPageListsEveryOption() {
        // The built program, in a home of its own: a sanitizer build's
        // installed copy does not find its libraries.
        const ProgramHome home;
        const ProgramRun help = home.run({QStringLiteral("--help")});
        QVERIFY(help.finished);
        const QString helpText = QString::fromUtf8(help.standardOutput);
        const ToolRun page = runTool(QStringLiteral("gzip"),
                                     {QStringLiteral("-dc"), installed(QStringLiteral("share/man/man1/TovrinMeasurement.1.gz"))});
        QVERIFY2(page.exitCode == 0, page.output.constData());
        const QString manual = QString::fromUtf8(page.output);
        QVERIFY(manual.startsWith(QStringLiteral(".TH TOVRINMEASUREMENT 1")));
        static const QRegularExpression option(QStringLiteral(R"((?<![\w-])--[a-z][a-z0-9-]*)"));
        QStringList options;
        for (auto found = option.globalMatch(helpText); found.hasNext();) {
            options.append(found.next().captured());
        }
        QVERIFY(options.contains(QStringLiteral("--vmt620-port")));
        for (const QString& name : options) {
            QString escaped = name;
            QVERIFY2(manual.contains(escaped.replace(QLatin1Char('-'), QStringLiteral("\\-"))), qPrintable(name));
        }
        // Where the user's files live; the calibration archive needs a backup.
        QVERIFY(manual.contains(QStringLiteral(".SH FILES")));
        QVERIFY(manual.contains(QStringLiteral("back it up")));
        QVERIFY(manual.contains(QStringLiteral(".SH ENVIRONMENT\n")));
        QVERIFY(manual.contains(QStringLiteral("\\fBTOVRIN_CALIBRATION_DIR\\fR\n")));
        // Every exit code of the README's table, in its order, under EXIT STATUS.
        const QString status = manual.section(QStringLiteral(".SH EXIT STATUS\n"), 1).section(QStringLiteral(".SH "), 0, 0);
        static const QRegularExpression code(QStringLiteral(R"(^\\fB(\d+)\\fR$)"), QRegularExpression::MultilineOption);
        QStringList codes;
        for (auto found = code.globalMatch(status); found.hasNext();) {
            codes.append(found.next().captured(1));
        }
        QVERIFY(codes.contains(QStringLiteral("16")));
        QCOMPARE(codes, readmeExitCodes());
        // SEE ALSO names the README's parts, and only those it has.
        const QString seeAlso = manual.section(QStringLiteral(".SH SEE ALSO\n"), 1);
        const QString parts = seeAlso.section(QStringLiteral("whose parts are:\n"), 1).section(u'\n', 0, 0);
        QVERIFY(readmeParts().contains(QStringLiteral("Running it")));
        QCOMPARE(parts, readmeParts().join(QStringLiteral("; ")) + u';');
    }

    // A new version in the program's source, or a new changelog entry,
    // configures the build again, so that the package, the manual page and
    // the check of the changelog follow it.
    void aVersionChangeConfiguresAgain() {
        QProcess ninja;
        ninja.setWorkingDirectory(QStringLiteral(TOVRIN_BUILD_DIR));
        ninja.start(QStringLiteral("ninja"), {QStringLiteral("-t"), QStringLiteral("query"), QStringLiteral("build.ninja")});
        QVERIFY(ninja.waitForFinished(60000) && ninja.exitCode() == 0);
        const QString inputs = QString::fromUtf8(ninja.readAllStandardOutput());
        for (const QString& file : {QStringLiteral("core/software_version.h"), QStringLiteral("packaging/deb/changelog")}) {
            QVERIFY2(inputs.contains(sourceRoot() + QLatin1Char('/') + file + QLatin1Char('\n')), qPrintable(file));
        }
    }

    // The installed program carries no debugging information, as the
    // package's does not: a fifth of its size.
    void theInstalledProgramIsStripped() {
        const ToolRun sections = runTool(QStringLiteral("readelf"), {QStringLiteral("--section-headers"), QStringLiteral("--wide"),
                                                                     installed(QStringLiteral("bin/TovrinMeasurement"))});
        QVERIFY2(sections.exitCode == 0, sections.output.constData());
        QVERIFY(sections.output.contains(" .text "));
        QVERIFY2(!sections.output.contains(" .debug_") && !sections.output.contains(" .symtab "),
                 sections.output.constData());
    }

    // The project, the package and the program carry one version.
    void oneVersion() {
        QFile cache(QStringLiteral(TOVRIN_BUILD_DIR) + QStringLiteral("/CMakeCache.txt"));
        QVERIFY(cache.open(QIODevice::ReadOnly));
        static const QRegularExpression versionLine(QStringLiteral("^CMAKE_PROJECT_VERSION:STATIC=(.+)$"),
                                                    QRegularExpression::MultilineOption);
        const QString projectVersion = versionLine.match(QString::fromUtf8(cache.readAll())).captured(1).trimmed();
        QVERIFY(!projectVersion.isEmpty());
        const ToolRun version = runTool(QStringLiteral(TOVRIN_PROGRAM_PATH), {QStringLiteral("--version")});
        QCOMPARE(QString::fromUtf8(version.output).trimmed(), QStringLiteral("TovrinMeasurement ") + projectVersion);
        const ToolRun changelog = runTool(QStringLiteral("gzip"),
                                          {QStringLiteral("-dc"), installed(QStringLiteral("share/doc/tovrin-measurement/changelog.gz"))});
        QVERIFY2(changelog.output.startsWith("tovrin-measurement (" + projectVersion.toUtf8() + ") "),
                 changelog.output.constData());
    }

    // The seat's user gets the instrument's port: the tag is read by the seat
    // rules, so the rule must come before them.
    void udevRuleGivesTheSeatUserThePort() {
        const QString rule = installed(QStringLiteral("lib/udev/rules.d/70-tovrin-vmt620.rules"));
        QFile file(rule);
        QVERIFY(file.open(QIODevice::ReadOnly));
        bool tagged = false;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.contains("SUBSYSTEM==\"tty\"") && line.contains("ATTRS{idVendor}==\"0483\"") &&
                line.contains("ATTRS{idProduct}==\"572a\"")) {
                tagged = line.contains("TAG+=\"uaccess\"") && line.contains("ENV{ID_MM_DEVICE_IGNORE}=\"1\"");
            }
        }
        QVERIFY(tagged);
        QVERIFY(QFileInfo(rule).fileName() < QStringLiteral("73-seat-late.rules"));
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
                                      QByteArray("Categories=Science;Engineering;"), "Icon=" + kDesktopId.toUtf8(),
                                      // The class Qt's X11 platform gives the window (the application's
                                      // name), so that a dock matches the window to its entry.
                                      QByteArray("StartupWMClass=TovrinMeasurement")}) {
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
    // The first bytes decide: the magic with a format digit the program reads.
    void formatDigitDecides_data() {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<bool>("recognised");
        QTest::newRow("first format") << QByteArray("KRXDEV01") << true;
        QTest::newRow("current format") << QByteArray("KRXDEV07") << true;
        QTest::newRow("digit 0") << QByteArray("KRXDEV00") << false;
        QTest::newRow("digit 8") << QByteArray("KRXDEV08") << false;
        QTest::newRow("no digit") << QByteArray("KRXDEV0x") << false;
    }
    void formatDigitDecides() {
        QFETCH(QByteArray, start);
        QFETCH(bool, recognised);
        const QMimeDatabase database;
        QCOMPARE(database.mimeTypeForData(start + QByteArray(24, '\0')).name() == kRecordingType, recognised);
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
