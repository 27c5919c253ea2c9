// Opening a recording named at launch or handed over later: any file whose
// first bytes are a recording's, whatever its name, the replay tab on
// success, and an error box naming the path on failure unless the run is
// unattended, for the window and for the program started with the file.
#include "app/launch/launch_opener.h"

#include "program_runner.h"
#include "tests/desktop/controller/replay_recordings.h"
#include "tests/desktop/window/window_rig.h"

#include <QFile>
#include <QMessageBox>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

// A recording, other bytes, an empty file, or nothing at the path.
void writeContent(const QString& path, const QString& content) {
    if (content == u"recording") {
        writeRecording(path, {ratiometricBridge()}, {rampBlock(0, 200)});
        return;
    }
    if (content == u"none") {
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    if (content == u"text") {
        file.write("calibration notes: bridge 2 mV/V\n");
    }
}

} // namespace

class LaunchOpenerTest : public QObject {
    Q_OBJECT

private slots:
    void opensOnlyRecordings_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content"); // "recording", "text" or "none"
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<QString>("refusal"); // the box's text before the path; empty: opened
        const QString notARecording = QStringLiteral("此文件不是 TOVRIN 测量记录，无法打开。\n");
        const QString unreadable = QStringLiteral("无法读取此 .tov 记录，请检查文件路径及文件内容。\n");
        QTest::newRow("recording") << "run.tov" << "recording" << false << QString();
        QTest::newRow("suffix in capitals") << "RUN.TOV" << "recording" << false << QString();
        QTest::newRow("further suffix") << "run.tov.bak" << "recording" << false << QString();
        QTest::newRow("no suffix") << "run" << "recording" << false << QString();
        QTest::newRow("other bytes named .tov") << "notes.tov" << "text" << false << notARecording;
        QTest::newRow("other bytes, other name") << "notes.txt" << "text" << false << notARecording;
        QTest::newRow("empty file") << "empty.tov" << "empty" << false << notARecording;
        QTest::newRow("unreadable") << "missing.tov" << "none" << false << unreadable;
        QTest::newRow("unreadable, unattended") << "missing.tov" << "none" << true << unreadable;
        QTest::newRow("other bytes, unattended") << "notes.txt" << "text" << true << notARecording;
    }
    void opensOnlyRecordings() {
        QFETCH(QString, name);
        QFETCH(QString, content);
        QFETCH(bool, quiet);
        QFETCH(QString, refusal);
        PrivateWindowHome home;
        const QString path = home.path() + QLatin1Char('/') + name;
        writeContent(path, content);
        auto window = makeWindow();
        window->show();

        // Any box that comes up is read and closed, so that a wrong box
        // cannot hold the test.
        QString boxTitle;
        QString boxText;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxTitle = box->windowTitle();
                boxText = box->text();
                box->done(QMessageBox::Ok);
            }
        });
        closer.start(0);
        const bool opens = refusal.isEmpty();
        QCOMPARE(openRecordingAtLaunch(*window, path, quiet) == OpenOutcome::Opened, opens);
        closer.stop();

        const bool boxShown = !opens && !quiet;
        QCOMPARE(boxTitle, boxShown ? QStringLiteral("无法打开记录") : QString());
        QCOMPARE(boxText, boxShown ? refusal + path : QString());
        QCOMPARE(window->findChild<QTabBar*>(QStringLiteral("workspaceTabs"))->currentIndex(), opens ? 3 : 1);
        QCOMPARE(window->controller().replayPath(), opens ? path : QString());
    }

    // The program started with a file, as the file manager starts it: an
    // unattended start screenshot keeps any refusal from waiting for a click.
    void programOpensWhatTheDesktopOffers_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("recording") << "run.tov" << "recording" << 0;
        QTest::newRow("recording by its first bytes") << "run.data" << "recording" << 0;
        QTest::newRow("other bytes") << "notes.data" << "text" << 13;
        QTest::newRow("other bytes named .tov") << "notes.tov" << "text" << 13;
    }
    void programOpensWhatTheDesktopOffers() {
        QFETCH(QString, name);
        QFETCH(QString, content);
        QFETCH(int, exitCode);
        ProgramHome home;
        writeContent(home.file(name), content);
        const ProgramRun run = home.run({name, QStringLiteral("--startup-screenshot"), QStringLiteral("start.png")});
        QVERIFY(run.finished);
        QVERIFY2(run.exitCode == exitCode, run.standardError.constData());
        if (exitCode == 0) {
            const QJsonObject report = readJsonFile(home.file(QStringLiteral("start.png.json")));
            QCOMPARE(report.value(QStringLiteral("replayPath")).toString(), home.file(name));
            QVERIFY(report.value(QStringLiteral("replayComplete")).toBool());
        }
    }
};

QTEST_MAIN(LaunchOpenerTest)
#include "test_launch_opener.moc"
