// Opening a recording named at launch or handed over later: only ".tov"
// files, the replay tab on success, and an error box naming the path on
// failure unless the run is unattended.
#include "app/launch_opener.h"

#include "tests/desktop/controller/replay_recordings.h"
#include "tests/desktop/window/window_rig.h"

#include <QMessageBox>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

using namespace testsupport;
using namespace tovrin::desktop;

// Each row hands one path to openRecordingAtLaunch with a real window on screen, then checks four
// effects against the row: the returned flag, the title and text of a message box, the selected
// workspace tab and the controller's replay path. A timer running during the call reads and closes
// the box, so the checks work on copies of its text after it has gone.
class LaunchOpenerTest : public QObject {
    Q_OBJECT

private slots:
    void opensOnlyRecordings_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<bool>("opens");
        QTest::newRow("recording") << QStringLiteral("run.tov") << true << false << true;
        QTest::newRow("suffix in capitals") << QStringLiteral("RUN.TOV") << true << false << true;
        QTest::newRow("further suffix") << QStringLiteral("run.tov.bak") << true << false << false;
        QTest::newRow("no suffix") << QStringLiteral("run") << true << false << false;
        QTest::newRow("unreadable") << QStringLiteral("missing.tov") << false << false << false;
        QTest::newRow("unreadable, unattended") << QStringLiteral("missing.tov") << false << true << false;
        QTest::newRow("further suffix, unattended") << QStringLiteral("run.tov.bak") << true << true << false;
    }
    void opensOnlyRecordings() {
        QFETCH(QString, name);
        QFETCH(bool, written);
        QFETCH(bool, quiet);
        QFETCH(bool, opens);
        // Declared before the window, so it is destroyed after it and the folder outlives
        // everything that uses it.
        PrivateWindowHome home;
        const QString path = home.path() + QLatin1Char('/') + name;
        // The file named run.tov.bak holds a valid recording, so its refusal can only come from
        // the name; missing.tov has the right suffix and fails for want of a file.
        if (written) {
            writeRecording(path, {ratiometricBridge()}, {rampBlock(0, 200)});
        }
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
        // A modal box runs its own event loop inside the call, and a zero interval fires there
        // too. Started after the call, the timer would never get to close the box.
        closer.start(0);
        QCOMPARE(openRecordingAtLaunch(*window, path, quiet), opens);
        closer.stop();

        const bool boxShown = !opens && !quiet;
        QCOMPARE(boxTitle, boxShown ? QStringLiteral("无法打开记录") : QString());
        QCOMPARE(boxText, boxShown ? QStringLiteral("无法读取此 .tov 记录，请检查文件路径及文件内容。\n") + path : QString());
        // A refused or unreadable file must leave the window on tab 1, with no replay path set.
        QCOMPARE(window->findChild<QTabBar*>(QStringLiteral("workspaceTabs"))->currentIndex(), opens ? 3 : 1);
        QCOMPARE(window->controller().replayPath(), opens ? path : QString());
    }
};

QTEST_MAIN(LaunchOpenerTest)
#include "test_launch_opener.moc"
