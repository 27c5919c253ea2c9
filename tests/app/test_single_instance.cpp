// One window per user for recordings opened from the desktop: a second
// launch hands its recording to the running window and ends; without a
// running window it runs normally; the socket answers only well-formed
// requests, and a socket left behind by a crash does not block the next
// instance.
#include "tests/support/async_wait.h"
#include "program_runner.h"

#include "app/instance_handoff.h"
#include "app/launch_opener.h"
#include "app/recording_open_filter.h"
#include "tests/desktop/controller/replay_recordings.h"
#include "tests/desktop/window/window_rig.h"

#include <QDataStream>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTabBar>
#include <QtTest>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

constexpr int kProgramLimitMs = 120000;

void writeRecordingAt(const QString& path) {
    writeRecording(path, {ratiometricBridge()}, {rampBlock(0, 200)});
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void secondLaunchHandsItsRecordingToTheRunningWindow() {
        PrivateWindowHome windowHome;
        ProgramHome home;
        home.useInThisProcess();
        writeRecordingAt(home.path() + QStringLiteral("/run.tov"));

        // The running instance, put together as the program does.
        auto window = makeWindow();
        window->show();
        RecordingOpenFilter fileOpenFilter(nullptr);
        InstanceHandoffServer server([&](const QString& path) { fileOpenFilter.deliver(path); }, nullptr);
        QVERIFY(server.listen());
        fileOpenFilter.setFileOpenCallback([&](const QString& path) { openRecordingAtLaunch(*window, path, false); });

        QProcess second;
        QSignalSpy finished(&second, &QProcess::finished);
        home.start(second, {QStringLiteral("run.tov")});
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, kProgramLimitMs);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        TOVRIN_TRY_COMPARE(window->controller().replayPath(), home.path() + QStringLiteral("/run.tov"));
        QCOMPARE(window->findChild<QTabBar*>(QStringLiteral("workspaceTabs"))->currentIndex(), 3);
    }

    void withoutARunningWindowTheLaunchRunsNormally() {
        ProgramHome home;
        home.useInThisProcess();
        writeRecordingAt(home.path() + QStringLiteral("/run.tov"));
        writeRecordingAt(home.path() + QStringLiteral("/next.tov"));

        QProcess first;
        home.start(first, {QStringLiteral("run.tov")});
        QVERIFY(first.waitForStarted());
        // It shows its window and takes over the user's instance socket: a
        // later launch's recording reaches it.
        QTRY_VERIFY_WITH_TIMEOUT(handOffToRunningInstance(home.path() + QStringLiteral("/next.tov")),
                                 kProgramLimitMs);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
    }

    void socketAnswersOnlyWellFormedRequests_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("taken");
        const auto encode = [](quint32 magic, const QString& path) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_6_0);
            out << magic << path;
            return bytes;
        };
        QTest::newRow("well formed") << encode(0x54565231, QStringLiteral("/data/run.tov")) << true;
        QTest::newRow("other magic") << encode(0x12345678, QStringLiteral("/data/run.tov")) << false;
        QTest::newRow("empty path") << encode(0x54565231, QString()) << false;
        QTest::newRow("oversized") << QByteArray(70 * 1024, 'x') << false;
    }
    void socketAnswersOnlyWellFormedRequests() {
        QFETCH(QByteArray, request);
        QFETCH(bool, taken);
        ProgramHome home;
        home.useInThisProcess();
        QStringList received;
        InstanceHandoffServer server([&](const QString& path) { received.append(path); }, nullptr);
        QVERIFY(server.listen());

        QLocalSocket client;
        QSignalSpy disconnected(&client, &QLocalSocket::disconnected);
        client.connectToServer(instanceSocketPath());
        QVERIFY(client.waitForConnected());
        client.write(request);
        QTRY_VERIFY_WITH_TIMEOUT(disconnected.count() == 1, 20000); // the instance closes every request
        QCoreApplication::processEvents();
        QCOMPARE(client.readAll(), taken ? QByteArray("1") : QByteArray());
        QCOMPARE(received, taken ? QStringList{QStringLiteral("/data/run.tov")} : QStringList{});
    }

    void leftoverSocketDoesNotBlockTheNextInstance_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("listens");
        QTest::newRow("nothing there") << QStringLiteral("nothing") << true;
        QTest::newRow("left behind by a crash") << QStringLiteral("stale") << true;
        QTest::newRow("another instance runs") << QStringLiteral("live") << false;
    }
    void leftoverSocketDoesNotBlockTheNextInstance() {
        QFETCH(QString, before);
        QFETCH(bool, listens);
        ProgramHome home;
        home.useInThisProcess();
        QStringList received;
        InstanceHandoffServer live([&](const QString& path) { received.append(path); }, nullptr);
        if (before == u"live") {
            QVERIFY(live.listen());
        } else if (before == u"stale") {
            QFile leftover(instanceSocketPath());
            QVERIFY(leftover.open(QIODevice::WriteOnly));
        }
        InstanceHandoffServer next([](const QString&) {}, nullptr);
        QCOMPARE(next.listen(), listens);
        if (before == u"live") {
            // The running instance keeps its socket.
            QLocalSocket client;
            client.connectToServer(instanceSocketPath());
            QVERIFY(client.waitForConnected());
        }
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
