// A launch never waits without end or in silence. While another launch of
// the user starts the window (and holds its turn, say in the error box of a
// recording that cannot open), and when the running window does not take
// the request (stopped, hung), the launch says on standard error what it
// waits for once the wait is no longer short, gives up after a bounded wait
// and ends with its own code.
#include "local_sockets.h"
#include "program_runner.h"

#include "app/single_instance/handoff_client.h"
#include "app/single_instance/instance_claim.h"
#include "app/single_instance/instance_handoff.h"
#include "tests/support/manual_clock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <optional>
#include <vector>

using namespace testsupport;
using namespace tovrin::desktop;
using namespace std::chrono_literals;

namespace {

constexpr int kProgramLimitMs = 120000;

const QString kTurnNotice = QStringLiteral("TovrinMeasurement: 正在等待本用户的另一次启动打开其窗口（它可能正显示对话框）……");
const QString kTurnGivenUp = QStringLiteral(
    "TovrinMeasurement: 本用户的另一次启动在 30 秒内未打开其窗口（它可能正显示对话框），本次启动不再等待。");
const QString kAnswerNotice = QStringLiteral("TovrinMeasurement: 正在等待已运行的窗口回应……");
const QString kNoAnswer =
    QStringLiteral("TovrinMeasurement: 已在运行，但其窗口在 20 秒内未接收请求，可能已停止响应。");

} // namespace

class LaunchWaitsTest : public QObject {
    Q_OBJECT

private slots:
    // On a clock of the test's own: the notice comes once, at its time, and
    // the wait ends at its limit.
    void waitsEndAtTheirLimits_data() {
        QTest::addColumn<QString>("holder"); // who keeps the launch waiting
        QTest::addColumn<int>("noticeSeconds");
        QTest::addColumn<int>("limitSeconds");
        QTest::newRow("a launch keeps the turn") << QStringLiteral("turn") << 2 << 30;
        QTest::newRow("a window takes no request") << QStringLiteral("window") << 2 << 20;
    }
    void waitsEndAtTheirLimits() {
        QFETCH(QString, holder);
        QFETCH(int, noticeSeconds);
        QFETCH(int, limitSeconds);
        ProgramHome home;
        home.useInThisProcess();
        const auto clock = makeManualClock();
        const auto start = clock->now();
        std::vector<std::chrono::steady_clock::duration> notices;
        const auto notice = [&] { notices.push_back(clock->now() - start); };

        InstanceClaim running;
        QVERIFY(running.waitForTurn());
        // A listener that never accepts: the connection waits in its queue,
        // as with a window that is stopped.
        std::optional<PathListener> silent;
        InstanceClaim launch;
        if (holder == u"turn") {
            QCOMPARE(launch.waitForTurn(*clock, kTurnWait, notice), InstanceClaim::Turn::GaveUp);
        } else {
            running.endTurn();
            silent.emplace(instanceSocketPath());
            QVERIFY(silent->listening());
            const HandoffAnswer answer = handOffToRunningInstance({}, *clock, notice);
            QVERIFY(answer.taken);
            QVERIFY(!answer.acknowledged);
            QVERIFY(!answer.outcome);
        }
        const auto waited = clock->now() - start;
        QVERIFY(waited >= std::chrono::seconds(limitSeconds));
        QVERIFY(waited < std::chrono::seconds(limitSeconds) + 100ms);
        QCOMPARE(notices.size(), 1U);
        QVERIFY(notices.front() >= std::chrono::seconds(noticeSeconds));
        QVERIFY(notices.front() < std::chrono::seconds(noticeSeconds) + 100ms);
    }

    // Through the program: the first launch is the user's, the second the
    // one that must not wait without end.
    void aLaunchThatWaitsSaysSoAndGivesUp_data() {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<bool>("stopped"); // the first launch's window is then stopped
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("during the first launch's error box")
            << QStringList{"--no-auto-connect", "notes.tov"} << false << QStringList{kTurnNotice, kTurnGivenUp};
        QTest::newRow("to a stopped window")
            << QStringList{"--no-auto-connect"} << true << QStringList{kAnswerNotice, kNoAnswer};
    }
    void aLaunchThatWaitsSaysSoAndGivesUp() {
        QFETCH(QStringList, first);
        QFETCH(bool, stopped);
        QFETCH(QStringList, lines);
        ProgramHome home;
        home.useInThisProcess();
        QFile notes(home.file(QStringLiteral("notes.tov")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("calibration notes: bridge 2 mV/V\n");
        notes.close();

        QProcess window;
        home.start(window, first);
        QVERIFY(window.waitForStarted());
        if (stopped) {
            QTRY_VERIFY_WITH_TIMEOUT(handOffToRunningInstance({}).outcome == OpenOutcome::Opened, kProgramLimitMs);
            QCOMPARE(::kill(static_cast<pid_t>(window.processId()), SIGSTOP), 0);
        } else {
            // Its window exists once it writes its session log; its turn was
            // taken before, and its error box keeps it.
            QTRY_VERIFY_WITH_TIMEOUT(home.sessionLogs().size() == 1, kProgramLimitMs);
        }

        QElapsedTimer took;
        took.start();
        const ProgramRun second = home.run({});
        QVERIFY2(second.finished, second.standardError.constData());
        QVERIFY2(took.elapsed() < 60000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(second.exitCode, 19);
        QCOMPARE(programLines(second.standardError), lines);

        ::kill(static_cast<pid_t>(window.processId()), SIGCONT);
        window.kill();
        window.waitForFinished();
    }
};

QTEST_MAIN(LaunchWaitsTest)
#include "test_launch_waits.moc"
