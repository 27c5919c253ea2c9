// Running acquisition tasks on the clocked source: countdowns, periodic
// rounds and missed rounds, stabilising on instruments, automatic zeroing,
// the user's stop, trigger tasks' file counts, tasks sharing one
// acquisition, failures inside a step, and the manual operations that wait
// for a running task.
#include "desktop/controller/task_file_count_text.h"
#include "recording/recording_reader.h"
#include "task_rig.h"

#include <QtTest>

#include <functional>

using namespace testsupport;
using namespace std::chrono_literals;
using tovrin::desktop::AcquisitionTaskDefinition;
using tovrin::desktop::AcquisitionTaskMode;
using tovrin::desktop::AutoZeroChannel;
using tovrin::desktop::ControllerProbe;
using tovrin::desktop::FileCountWording;
using tovrin::desktop::TaskPhase;

namespace {

// Status texts show the user's local time while the rig counts in UTC; converting here keeps the
// expected texts right in any time zone.
QString localText(const QDateTime& utc) {
    return utc.toLocalTime().toString("yyyy-MM-dd HH:mm:ss");
}

// Reads the offset from the engine's own channel list, where a zeroing has to arrive to affect the
// data. An unknown id gives NaN, which equals none of the offsets the tests expect.
double engineOffset(tovrin::desktop::Controller& c, const std::string& id) {
    for (const tovrin::ChannelDescriptor& channel : ControllerProbe::engine(c).channels()) {
        if (channel.id == id) {
            return channel.scale.offset;
        }
    }
    return std::nan("");
}

// A manual operation, given a path for the file it might write.
using ManualOperation = std::function<bool(tovrin::desktop::Controller&, const QString&)>;

} // namespace

// Needed for the phase and the mode to serve as columns of the test tables.
Q_DECLARE_METATYPE(TaskPhase)
Q_DECLARE_METATYPE(AcquisitionTaskMode)

class TaskRuntimeTest : public QObject {
    Q_OBJECT

private slots:
    // The seconds shown are rounded up, so 2.5 s reads as 3. The steps leave 1.9 s, 0.9 s and 1
    // ms, shown as 2, 1 and 1: the text never reaches 0 before the recording begins.
    void aCountdownCountsWholeSecondsDown() {
        TaskRig t;
        AcquisitionTaskDefinition d = t.definition(AcquisitionTaskMode::countdown);
        d.delaySeconds = 2.5;
        QVERIFY(t.c.startAcquisitionTask(d));
        QCOMPARE(t.c.taskStatus("task_1").statusText, QString("倒计时 3 秒"));
        const std::vector<std::pair<std::chrono::milliseconds, QString>> steps = {
            {600ms, "倒计时 2 秒"}, {1000ms, "倒计时 1 秒"}, {899ms, "倒计时 1 秒"}};
        // Moving the clock changes nothing by itself; the controller sees the new time at the
        // tick. The acquisition must stay off during the whole countdown.
        for (const auto& [step, text] : steps) {
            t.feed->clock()->advance(step);
            t.tick();
            QCOMPARE(t.c.taskStatus("task_1").statusText, text);
            QVERIFY(!t.c.snapshot().running);
        }
        // 600 + 1000 + 899 ms make 2499, so this millisecond completes the 2.5 s exactly: the
        // recording starts at the due moment, not one tick after it.
        t.feed->clock()->advance(1ms);
        t.tick();
        QVERIFY(t.c.snapshot().running);
        QCOMPARE(t.c.taskStatus("task_1").statusText, QString("正在记录…"));

        t.feed->waitForStarts(1);
        t.run(1100ms);
        t.settle("task_1");
        QCOMPARE(t.c.taskStatus("task_1").statusText, QString("采集任务已完成。"));
        QCOMPARE(t.c.taskStatus("task_1").finishedFiles, std::uint64_t(1));
        QCOMPARE(t.lastMessage(), QString("采集任务已完成。"));
        // With its only task done, the engine must stop as well.
        QVERIFY(!ControllerProbe::engineRunning(t.c));
    }

    // While a task runs, the manual controls and renaming wait for it and
    // change nothing.
    void manualOperationsWaitForTheTask_data() {
        // Each operation returns whether it was accepted. Only the recording uses the path, but
        // the test checks for every row that no file appeared there.
        QTest::addColumn<ManualOperation>("operation");
        QTest::newRow("preview") << ManualOperation(
            [](tovrin::desktop::Controller& c, const QString&) { return c.startPreview(); });
        QTest::newRow("recording") << ManualOperation(
            [](tovrin::desktop::Controller& c, const QString& path) { return c.startRecording(path); });
        QTest::newRow("renaming") << ManualOperation([](tovrin::desktop::Controller& c, const QString&) {
            return c.renameChannel(kBridgeA, QStringLiteral("Renamed"));
        });
    }
    // A countdown keeps the task alive while the engine is still off, so the refusal must come
    // from the task and not from a running acquisition. The clock never moves here, which is why
    // the countdown must still read 5 seconds afterwards.
    void manualOperationsWaitForTheTask() {
        QFETCH(ManualOperation, operation);
        TaskRig t;
        AcquisitionTaskDefinition d = t.definition(AcquisitionTaskMode::countdown);
        d.delaySeconds = 5.0;
        QVERIFY(t.c.startAcquisitionTask(d));
        const QString path = t.filePath(QStringLiteral("manual.tov"));

        QVERIFY(!operation(t.c, path));

        QCOMPARE(t.lastMessage(), QString("请先停止采集任务。"));
        QVERIFY(!t.c.snapshot().running);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(t.c.channels().front().name, std::string("A"));
        QCOMPARE(t.c.taskStatus("task_1").statusText, QString("倒计时 5 秒"));
    }

    // Follows two rounds of 1 s, 2 s apart, from the first start to the end of the task, with the
    // pause between them.
    void periodicRoundsAreNumberedAndEndAtTheirCount() {
        TaskRig t;
        AcquisitionTaskDefinition d = t.definition(AcquisitionTaskMode::periodic);
        d.repeatCount = 2;
        QVERIFY(t.c.startAcquisitionTask(d));
        // Taken now because the task object is gone once the last round ends, and the file names
        // are checked after that.
        const QString prefix = t.task()->filePrefix;
        t.feed->waitForStarts(1);
        t.run(1100ms);
        t.settle("task_1");
        QCOMPARE(t.task()->phase, TaskPhase::WaitingForStart);
        QCOMPARE(t.c.taskStatus("task_1").finishedFiles, std::uint64_t(1));
        QVERIFY(!ControllerProbe::engineRunning(t.c)); // no other task needs it between rounds
        // The first round began at 0 and the clock stands at 1100 ms, so the next one is due in
        // 900 ms, at 2000.
        QCOMPARE(t.c.taskStatus("task_1").statusText,
                 QString("等待开始 · %1").arg(localText(t.utcNow().addMSecs(900))));

        t.feed->clock()->advance(900ms);
        t.tick();
        QCOMPARE(t.task()->phase, TaskPhase::TimedRecording);
        t.feed->waitForStarts(2);
        t.run(1100ms);
        t.settle("task_1");
        // The second round reaches the repeat count, so the task ends here instead of waiting for
        // a third.
        QVERIFY(!t.task());
        QCOMPARE(t.c.taskStatus("task_1").statusText, QString("采集任务已完成。"));
        QCOMPARE(t.c.taskStatus("task_1").finishedFiles, std::uint64_t(2));
        // The number after the prefix counts the rounds' files, so each round gets a name of its
        // own.
        QCOMPARE(t.files(), QStringList({prefix + "_1-1.tov", prefix + "_2-1.tov"}));
        QVERIFY(tovrin::readRecording(t.filePath(prefix + "_2-1.tov").toStdString()).complete);
        // An ended task must leave nothing behind: the hold on the computer's sleep is given back
        // and the task timer no longer ticks.
        QCOMPARE(t.rig.power->held(), 0);
        QVERIFY(!ControllerProbe::taskTimer(t.c).isActive());
    }

    // Rounds are due every 2 s. Seen at 7000 ms, those of 2000, 4000 and 6000 are past and are
    // skipped, not caught up, and the next one is due at 8000, still on the grid of the first
    // start.
    void aLateRoundSkipsTheRoundsItMissed() {
        TaskRig t;
        AcquisitionTaskDefinition d = t.definition(AcquisitionTaskMode::periodic);
        d.repeatCount = 0;
        QVERIFY(t.c.startAcquisitionTask(d));
        // The clock has not moved since the task began, so this is the moment the schedule counts
        // from.
        const QDateTime firstStart = t.utcNow();
        const QString prefix = t.task()->filePrefix;
        t.feed->waitForStarts(1);
        // No tick follows until the clock stands at 7000 ms: the engine completes the file at its
        // time, but the controller learns of it only then.
        t.feed->run(1100ms);
        ControllerProbe::engine(t.c).waitForTask("task_1");
        // The round is seen complete 2.5 intervals after the next round was due.
        t.feed->advance(5900ms);
        QCOMPARE(t.utcNow(), firstStart.addMSecs(7000));
        t.tick();
        QCOMPARE(t.task()->skippedPeriods, std::uint64_t(3));
        QCOMPARE(t.task()->nextStart, firstStart.addMSecs(8000));
        // The three missed rounds are reported together in one line with their count, not in a
        // line each.
        const QList<QJsonObject> missed = t.rig.linesOf("acquisition_task_periods_missed");
        QCOMPARE(missed.size(), 1);
        QCOMPARE(missed.first().value("count").toString(), QString("3"));
        QCOMPARE(missed.first().value("taskId").toString(), QString("task_1"));
        QCOMPARE(t.c.taskStatus("task_1").statusText,
                 QString("等待开始 · %1 · 已跳过 3 轮").arg(localText(firstStart.addMSecs(8000))));

        // The next file is numbered by the files, not by the rounds.
        t.feed->clock()->advance(1000ms);
        t.tick();
        t.feed->waitForStarts(2);
        t.run(1100ms);
        t.settle("task_1");
        // The round at 8000 ms is the fifth place in the schedule, yet its file is the second and
        // is named so.
        QCOMPARE(t.files(), QStringList({prefix + "_1-1.tov", prefix + "_2-1.tov"}));
        t.c.stopAcquisitionTask("task_1");
    }

    // Periodic rounds keep the steady clock from the first round whatever the
    // wall clock does, and the log notes its step; a timed first start keeps
    // following the wall clock, as the user gave a wall time. Rounds of 1 s
    // every 2 s, three of them, watched for 7 s.
    void roundsKeepTheirScheduleWhenTheWallClockSteps_data() {
        // A timed start is given as a wall time, so a step of the wall clock moves it; the steady
        // times in the last column show by how much.
        QTest::addColumn<bool>("timedStart");       // the first round at 3 s wall time
        QTest::addColumn<int>("stepAtMs");
        QTest::addColumn<qint64>("stepMs");
        QTest::addColumn<QList<int>>("roundStarts"); // steady ms since Start
        const qint64 hour = 3600000;
        QTest::newRow("+1 h between rounds") << false << 1500 << hour << QList<int>{0, 2000, 4000};
        QTest::newRow("-1 h between rounds") << false << 1500 << -hour << QList<int>{0, 2000, 4000};
        // A step at 0 is made before the task starts. The controller has then never seen the old
        // time, so this row expects no note in the log.
        QTest::newRow("+1 h before the first round") << false << 0 << hour << QList<int>{0, 2000, 4000};
        QTest::newRow("+1 h during the second round") << false << 2500 << hour << QList<int>{0, 2000, 4000};
        // The start is due at 3000 ms of wall time. The step at 1000 ms carries the wall clock
        // past it, so the first round starts at once, and the later ones follow the steady clock 2
        // s apart: 3000 and 5000.
        QTest::newRow("timed start, +1 h before it") << true << 1000 << hour << QList<int>{1000, 3000, 5000};
        // Set back an hour, the wall clock does not reach the start within the 7 s watched, so no
        // round is expected.
        QTest::newRow("timed start, -1 h before it") << true << 1000 << -hour << QList<int>{};
    }
    // Walks the clock in steps of 100 ms and notes when the task enters a recording. The step of
    // the wall clock comes just before the run that ends at its time, so the tick at that time is
    // the first to see it.
    void roundsKeepTheirScheduleWhenTheWallClockSteps() {
        QFETCH(bool, timedStart);
        QFETCH(int, stepAtMs);
        QFETCH(qint64, stepMs);
        QFETCH(QList<int>, roundStarts);

        TaskRig t;
        AcquisitionTaskDefinition d = t.definition(AcquisitionTaskMode::periodic);
        d.repeatCount = 3;
        if (timedStart) {
            d.startsAt = t.utcNow().addMSecs(3000);
        }
        if (stepAtMs == 0) {
            *t.rig.wallClockStep += stepMs;
        }
        QVERIFY(t.c.startAcquisitionTask(d));
        QList<int> starts;
        TaskPhase last = TaskPhase::WaitingForStart;
        // The pass at 0 moves nothing: it only looks at the phase right after the start, which is
        // how a round that starts at once is noted at 0.
        for (int ms = 0; ms <= 7000 && t.task(); ms += 100) {
            if (ms != 0) {
                if (ms == stepAtMs) {
                    *t.rig.wallClockStep += stepMs;
                }
                t.feed->run(100ms);
                // The engine finishes its work on the task before the controller looks, so that a
                // completed round is seen at this tick whatever the threads do.
                ControllerProbe::engine(t.c).waitForTask("task_1");
                t.tick();
            }
            // The task is gone after its last round; counting that as waiting avoids reading
            // through a null pointer.
            const TaskPhase phase = t.task() ? t.task()->phase : TaskPhase::WaitingForStart;
            // Only the change into recording counts as a start, not each pass during it. The pause
            // of 1 s between rounds spans several steps, so two rounds cannot merge into one.
            if (phase == TaskPhase::TimedRecording && last != TaskPhase::TimedRecording) {
                starts.append(ms);
                // The engine stops between rounds, so the source is started anew for each: the
                // number of rounds seen is also the number of starts to wait for.
                t.feed->waitForStarts(static_cast<int>(starts.size()));
            }
            last = phase;
        }
        QCOMPARE(starts, roundStarts);
        // In the row without rounds the task is still waiting at the end, so its completion is
        // checked only for the others.
        if (!roundStarts.isEmpty()) {
            QVERIFY(!t.task());
            QCOMPARE(t.c.taskStatus("task_1").finishedFiles, std::uint64_t(3));
            QCOMPARE(t.c.taskStatus("task_1").statusText, QString("采集任务已完成。"));
        }
        // A step of the wall clock must not be taken for time that passed, so no round may count
        // as missed in any row.
        QVERIFY(t.rig.linesOf("acquisition_task_periods_missed").isEmpty());
        if (stepAtMs != 0) {
            // The step is logged once, in whole seconds and with its sign: 3600 or -3600.
            const QList<QJsonObject> noted = t.rig.linesOf("wall_clock_stepped");
            QCOMPARE(noted.size(), 1);
            QCOMPARE(noted.first().value("seconds").toString(), QString::number(stepMs / 1000));
        }
    }

    // A suspend the program was not told of (no sleep announced) stops the
    // monotonic clock while the wall clock and the instrument's world go on:
    // the rounds keep to the wall-clock schedule across it, a round the
    // suspend swallowed runs at the resume and the ones after it keep the
    // grid, counted as skipped; the wall clock was not stepped. Rounds of
    // 1 s every minute, three of them.
    void roundsKeepTheirScheduleAcrossASuspend_data() {
        // Times are wall time here, since the steady clock stands still during the suspend and
        // would not show it.
        QTest::addColumn<int>("suspendAtMs");        // wall ms since Start
        QTest::addColumn<int>("suspendMs");
        QTest::addColumn<QList<int>>("roundStarts"); // wall ms since Start
        QTest::addColumn<int>("skipped");
        const QList<int> onSchedule{0, 60000, 120000};
        QTest::newRow("5 s in the first minute") << 10000 << 5000 << onSchedule << 0;
        QTest::newRow("30 s in the first minute") << 20000 << 30000 << onSchedule << 0;
        QTest::newRow("30 s between later rounds") << 70000 << 30000 << onSchedule << 0;
        // Asleep from 30000 to 630000 ms, the task misses the ten rounds due from 60000 to 600000.
        // One of them runs at the resume, the other nine count as skipped, and the third recording
        // falls on the next place of the grid, 660000.
        QTest::newRow("10 min over the later rounds") << 30000 << 600000 << QList<int>{0, 630000, 660000} << 9;
    }
    // Each pass looks at the phase first and then moves the clock in one of three ways: short runs
    // while recording, the suspend once its time has come, or a step towards the next half second
    // while waiting.
    void roundsKeepTheirScheduleAcrossASuspend() {
        QFETCH(int, suspendAtMs);
        QFETCH(int, suspendMs);
        QFETCH(QList<int>, roundStarts);
        QFETCH(int, skipped);

        TaskRig t;
        AcquisitionTaskDefinition d = t.definition(AcquisitionTaskMode::periodic);
        d.intervalSeconds = 60.0;
        d.repeatCount = 3;
        const QDateTime start = t.utcNow();
        QVERIFY(t.c.startAcquisitionTask(d));
        QList<int> starts;
        bool suspended = false;
        TaskPhase last = TaskPhase::WaitingForStart;
        std::uint64_t skippedSeen = 0;
        // The limit of 15 minutes ends the loop if the task never does; the longest row is over
        // soon after 661000 ms.
        while (t.task() && start.msecsTo(t.utcNow()) <= 900000) {
            const auto wallMs = static_cast<int>(start.msecsTo(t.utcNow()));
            const TaskPhase phase = t.task()->phase;
            // Read on each pass because the count goes away with the task, which is gone by the
            // time it is checked.
            skippedSeen = t.task()->skippedPeriods;
            if (phase == TaskPhase::TimedRecording && last != TaskPhase::TimedRecording) {
                starts.append(wallMs);
                t.feed->waitForStarts(static_cast<int>(starts.size()));
            }
            last = phase;
            if (phase == TaskPhase::TimedRecording) {
                t.feed->run(100ms);
                ControllerProbe::engine(t.c).waitForTask("task_1");
            } else if (!suspended && wallMs >= suspendAtMs) {
                // This happens in a waiting pass only, so the suspend never cuts a recording. The
                // tick that follows is the first the controller hears after the resume.
                t.feed->clock()->suspend(std::chrono::milliseconds(suspendMs));
                suspended = true;
            } else {
                // Waiting steps end on whole half seconds, where the rounds fall.
                t.feed->clock()->advance(std::chrono::milliseconds(500 - wallMs % 500));
            }
            t.tick();
        }
        // Without this a row could pass although its suspend never took place.
        QVERIFY(suspended);
        QCOMPARE(starts, roundStarts);
        QVERIFY(!t.task());
        QCOMPARE(t.c.taskStatus("task_1").finishedFiles, std::uint64_t(3));
        QCOMPARE(skippedSeen, std::uint64_t(skipped));
        // The log speaks of missed rounds just in the row that skips some.
        QCOMPARE(t.rig.linesOf("acquisition_task_periods_missed").isEmpty(), skipped == 0);
        // After a suspend the two clocks differ, as they do after a step of the wall clock; the
        // controller must tell the two cases apart.
        QVERIFY(t.rig.linesOf("wall_clock_stepped").isEmpty());
    }

    // A waiting task sleeps until it is due instead of ticking all the
    // while: it wakes at the moment its countdown ends, its timed start or
    // its next round comes, and meanwhile at most a second apart, so that the
    // countdown's whole seconds and a step of the computer's clock are seen
    // in time. The clock moves by each wait the controller sets.
    void aWaitingTaskWakesWhenItIsDue_data() {
        // The due times are steady time since the start, so a step of the wall clock in a row
        // shows only in when the task wakes.
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("wallStepMs"); // as the wait begins
        QTest::addColumn<int>("dueMs");         // steady ms since Start
        const qint64 hour = 3600000;
        QTest::newRow("countdown of 30.5 s") << int(AcquisitionTaskMode::countdown) << qint64(0) << 30500;
        QTest::newRow("timed start in 30.25 s") << int(AcquisitionTaskMode::timed) << qint64(0) << 30250;
        QTest::newRow("second round of 60 s") << int(AcquisitionTaskMode::periodic) << qint64(0) << 60000;
        // The start is 30.25 s away when the clock jumps past it. The wait already set still runs
        // its course of at most a second, and the wake after 1000 ms finds the start due.
        QTest::newRow("timed start, clock put forward an hour") << int(AcquisitionTaskMode::timed) << hour << 1000;
        // The second round keeps to the steady clock, so it comes at 60000 ms although the wall
        // clock says it is an hour early.
        QTest::newRow("second round, clock put back an hour") << int(AcquisitionTaskMode::periodic) << -hour << 60000;
    }
    void aWaitingTaskWakesWhenItIsDue() {
        QFETCH(int, mode);
        QFETCH(qint64, wallStepMs);
        QFETCH(int, dueMs);
        const auto taskMode = static_cast<AcquisitionTaskMode>(mode);

        TaskRig t;
        AcquisitionTaskDefinition d = t.definition(taskMode);
        // Every mode gets all the values and uses only its own.
        d.delaySeconds = 30.5;
        d.intervalSeconds = 60.0;
        d.repeatCount = 2;
        if (taskMode == AcquisitionTaskMode::timed) {
            d.startsAt = t.utcNow().addMSecs(30250);
        }
        const tovrin::SteadyClock::TimePoint started = t.feed->clock()->now();
        QVERIFY(t.c.startAcquisitionTask(d));
        int rounds = 0;
        // The periodic row waits for its second round, so the first one has to be recorded before
        // the wait begins.
        if (taskMode == AcquisitionTaskMode::periodic) {
            t.feed->waitForStarts(++rounds);
            t.run(1100ms);
            t.settle("task_1");
        }
        QCOMPARE(t.task()->phase, TaskPhase::WaitingForStart);
        *t.rig.wallClockStep += wallStepMs;

        // Measured from the start of the task, as the due times are. The moment the wait began is
        // kept apart, because the number of wakes may only be judged against the time spent
        // waiting.
        const auto waitedFor = [&] { return t.feed->clock()->now() - started; };
        const auto waitBegan = waitedFor();
        QTimer& tick = ControllerProbe::taskTimer(t.c);
        int wakes = 0;
        // The limit on the wakes ends the loop if the timer is set too short or to zero; the check
        // on their number fails then.
        while (t.task() && t.task()->phase == TaskPhase::WaitingForStart && wakes <= 100) {
            QVERIFY(tick.isActive());
            // The clock moves by exactly the interval the controller has set, so the time at the
            // end is the sum of its waits: a wait that is too long overshoots the due time and
            // fails the exact comparison below.
            t.feed->clock()->advance(std::chrono::milliseconds(tick.interval()));
            t.tick();
            ++wakes;
        }
        QVERIFY(t.task());
        QCOMPARE(t.task()->phase, TaskPhase::TimedRecording);
        // Compared to the nanosecond, so that being a millisecond late fails too.
        QCOMPARE(std::chrono::duration_cast<std::chrono::nanoseconds>(waitedFor()).count(), qint64(dueMs) * 1000000);
        // Allows a wake for each second begun, and one more. The second round waits from 1100 to
        // 60000 ms, 58.9 s, so 59 seconds begun allow at most 60 wakes.
        const auto waitedSeconds = std::chrono::ceil<std::chrono::seconds>(waitedFor() - waitBegan).count();
        QVERIFY2(wakes <= waitedSeconds + 1, qPrintable(QString::number(wakes)));
        QCOMPARE(tick.interval(), 40); // recording
        t.feed->waitForStarts(++rounds);
        t.c.stopAcquisitionTask("task_1");
    }

    // Simulated devices record at once; instruments first get 200 ms for their signals to settle.
    void onlyInstrumentsStabiliseFirst_data() {
        QTest::addColumn<bool>("instruments");
        QTest::addColumn<TaskPhase>("firstPhase");
        QTest::newRow("simulated devices") << false << TaskPhase::TimedRecording;
        QTest::newRow("instruments") << true << TaskPhase::Stabilising;
    }
    void onlyInstrumentsStabiliseFirst() {
        QFETCH(bool, instruments);
        QFETCH(TaskPhase, firstPhase);
        TaskRig t(!instruments);
        if (instruments) {
            ControllerProbe::setRealDevices(t.c, "VMT620");
        }
        QVERIFY(t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::normal)));
        QCOMPARE(t.task()->phase, firstPhase);
        t.feed->waitForStarts(1);
        if (instruments) {
            QCOMPARE(t.c.taskStatus("task_1").statusText, QString("正在稳定信号…"));
            // 160 ms are short of the 200 and the next 40 reach them exactly, so the two checks
            // enclose the moment the recording may begin.
            t.run(160ms);
            QCOMPARE(t.task()->phase, TaskPhase::Stabilising); // 200 ms have not passed
            t.run(40ms);
            QCOMPARE(t.task()->phase, TaskPhase::TimedRecording);
            QCOMPARE(t.task()->dependencyChannels, std::vector<std::string>{kBridgeA});
        }
        t.run(200ms);
        t.c.stopAcquisitionTask("task_1");
        // A normal task has no end of its own, so the file closed by the stop counts as finished.
        QCOMPARE(t.c.taskStatus("task_1").finishedFiles, std::uint64_t(1));
    }

    // A zeroing averages the channel over a window and sets the offset that brings the mean to 0:
    // a steady level of 1000 gives an offset of -1000.
    void autoZeroSubtractsTheWindowMean() {
        TaskRig t;
        t.feed->setLevel(kBridgeA, 1000);
        AcquisitionTaskDefinition d = t.definition(AcquisitionTaskMode::normal);
        // Of the three entries one remains: the second names the same channel again, and the third
        // has no scale whose offset could be set. Had the 5 s window been used, the task would
        // still be zeroing at 240 ms.
        d.autoZeroChannels = {AutoZeroChannel{kBridgeA, 0.2}, AutoZeroChannel{kBridgeA, 5.0},
                              AutoZeroChannel{kUnscaled, 0.2}};
        QVERIFY(t.c.startAcquisitionTask(d));
        QCOMPARE(t.task()->phase, TaskPhase::AutoZeroing);
        QCOMPARE(t.task()->autoZeroQueue.size(), std::size_t(1)); // first entry of a channel, scaled only
        QCOMPARE(t.c.taskStatus("task_1").statusText, QString("正在自动调零…"));
        t.feed->waitForStarts(1);
        // Still inside the window of 200 ms; the 80 ms that follow take the task past its end.
        t.run(160ms);
        QCOMPARE(t.task()->phase, TaskPhase::AutoZeroing);
        t.run(80ms);
        QCOMPARE(t.task()->phase, TaskPhase::TimedRecording);
        QVERIFY(t.task()->autoZeroDone);
        QCOMPARE(engineOffset(t.c, kBridgeA), -1000.0);
        // Zeroing one channel must leave the others as they are.
        QCOMPARE(engineOffset(t.c, kBridgeB), 0.0);
        // The metadata was composed before the zeroing and has to be composed again, or the file
        // would describe its data with the old offset.
        QVERIFY(t.task()->metadataJson.contains("\"offset\":-1000"));
        t.c.stopAcquisitionTask("task_1");
    }

    // The trigger task composed its metadata when it started, before the other task changed the
    // zero of a channel they share. Its later files must carry the new offset, so the zeroing has
    // to reach every waiting task and not only its own.
    void zeroingRefreshesTheWaitingTriggerTasksMetadata() {
        TaskRig t;
        AcquisitionTaskDefinition watcher = t.definition(AcquisitionTaskMode::trigger, "task_1");
        watcher.channels = {kBridgeA, kBridgeB};
        QVERIFY(t.c.startAcquisitionTask(watcher));
        t.feed->waitForStarts(1);
        t.feed->setLevel(kBridgeB, 300);
        t.run(80ms);
        AcquisitionTaskDefinition zeroing = t.definition(AcquisitionTaskMode::normal, "task_2");
        zeroing.channels = {kBridgeB};
        zeroing.autoZeroChannels = {AutoZeroChannel{kBridgeB, 0.2}};
        QVERIFY(t.c.startAcquisitionTask(zeroing));
        QCOMPARE(t.task("task_2")->phase, TaskPhase::AutoZeroing);
        // Set up after both tasks have started, so that it counts only what the zeroing itself
        // announces: one change.
        QSignalSpy channelsChanged(&t.c, &tovrin::desktop::Controller::channelsChanged);
        t.run(240ms);
        QCOMPARE(t.task("task_2")->phase, TaskPhase::TimedRecording);
        QCOMPARE(engineOffset(t.c, kBridgeB), -300.0);
        QCOMPARE(channelsChanged.size(), 1);
        QVERIFY(t.task("task_1")->metadataJson.contains("\"offset\":-300"));

        // The watcher's next file carries the new zero.
        t.feed->setLevel(kBridgeA, 1000);
        t.run(400ms);
        t.settle("task_1");
        QCOMPARE(t.c.taskStatus("task_1").finishedFiles, std::uint64_t(1));
        // Ends both tasks, so that their files are closed before they are read.
        t.c.stopAcquisition();
        bool found = false;
        for (const QString& name : t.files()) {
            const QString metadata =
                QString::fromStdString(tovrin::readRecording(t.filePath(name).toStdString()).metadata);
            // The zeroing task has written a file as well; only the trigger task's file is of
            // interest, and it is known by the mode in its metadata.
            if (metadata.contains("\"mode\":\"trigger\"")) {
                found = true;
                QVERIFY(metadata.contains("\"offset\":-300"));
            }
        }
        // Without this the test would pass if the trigger task had written no file at all.
        QVERIFY(found);
    }

    // Neither channel can take a new zero: one has no scale and the other is computed from its
    // input. The queue is then empty, and the task must not wait for a window that will never
    // fill.
    void autoZeroWithNothingToZeroRecordsAtOnce_data() {
        QTest::addColumn<std::string>("channel");
        QTest::newRow("unscaled input") << kUnscaled;
        QTest::newRow("calculated channel") << std::string("math/double");
    }
    void autoZeroWithNothingToZeroRecordsAtOnce() {
        QFETCH(std::string, channel);
        TaskRig t;
        // Defined for both rows, although only the second one zeroes it.
        tovrin::MathChannelDefinition math;
        math.id = math.name = "math/double";
        math.inputX = kBridgeA;
        math.expression = "x * 2";
        QVERIFY(t.c.applyMathChannels({math}));
        AcquisitionTaskDefinition d = t.definition(AcquisitionTaskMode::normal);
        d.autoZeroChannels = {AutoZeroChannel{channel, 1.0}};
        QVERIFY(t.c.startAcquisitionTask(d));
        QCOMPARE(t.task()->phase, TaskPhase::TimedRecording);
        // The zeroing counts as done even though nothing was zeroed, so the task does not come
        // back to it.
        QVERIFY(t.task()->autoZeroDone);
        t.feed->waitForStarts(1);
        t.c.stopAcquisitionTask("task_1");
    }

    // For a normal task the stop is the regular end, so its file is complete and counted. The
    // countdown's window of 10 s is cut after 400 ms: its file stays, but incomplete and not among
    // the finished ones.
    void stoppingKeepsOpenEndedFilesAndCutsFiniteOnes_data() {
        QTest::addColumn<AcquisitionTaskMode>("mode");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("files");
        QTest::newRow("normal") << AcquisitionTaskMode::normal << true << 1;
        QTest::newRow("countdown mid-window") << AcquisitionTaskMode::countdown << false << 0;
    }
    void stoppingKeepsOpenEndedFilesAndCutsFiniteOnes() {
        QFETCH(AcquisitionTaskMode, mode);
        QFETCH(bool, complete);
        QFETCH(int, files);
        TaskRig t;
        AcquisitionTaskDefinition d = t.definition(mode);
        d.delaySeconds = 0.0;
        d.durationSeconds = 10.0;
        QVERIFY(t.c.startAcquisitionTask(d));
        t.feed->waitForStarts(1);
        t.run(400ms);
        t.c.stopAcquisitionTask("task_1");
        QCOMPARE(t.c.taskStatus("task_1").finishedFiles, std::uint64_t(files));
        QVERIFY(t.c.taskStatus("task_1").statusText.startsWith("采集任务已停止。"));
        QCOMPARE(t.files().size(), 1);
        // The log counts the files left on the disk, the incomplete one included, so it says 1 in
        // both rows while the status says 1 or 0.
        QCOMPARE(t.rig.linesOf("acquisition_task_ended").last().value("files").toString(), QString("1"));
        QCOMPARE(tovrin::readRecording(t.filePath(t.files().first()).toStdString()).complete, complete);
        QVERIFY(!ControllerProbe::engineRunning(t.c));
    }

    // In a trigger task the engine opens and closes the files by itself, so the controller takes
    // their number from the engine.
    void aTriggerTaskCountsTheEnginesFiles() {
        TaskRig t;
        AcquisitionTaskDefinition d = t.definition(AcquisitionTaskMode::trigger);
        // With 0 the task has no last file: after the first one it goes back to waiting for a
        // trigger.
        d.repeatCount = 0;
        QVERIFY(t.c.startAcquisitionTask(d));
        QCOMPARE(t.c.taskStatus("task_1").statusText, QString("等待触发，自动休眠已暂停。"));
        t.feed->waitForStarts(1);
        t.run(200ms);
        t.feed->setLevel(kBridgeA, 1000);
        t.run(400ms);
        t.settle("task_1");
        QCOMPARE(t.c.taskStatus("task_1").finishedFiles, std::uint64_t(1));
        QCOMPARE(t.c.taskSummary().finishedFiles, std::uint64_t(1));
        // The phase stays the same between files, so it does not tell whether a file is being
        // written.
        QCOMPARE(t.task()->phase, TaskPhase::TriggeredRecording);
        t.c.stopAcquisitionTask("task_1");
        // Stopped while it waits for a trigger, the task has no open file: the count neither grows
        // nor loses a file.
        QCOMPARE(t.c.taskStatus("task_1").finishedFiles, std::uint64_t(1));
        const QString metadata =
            QString::fromStdString(tovrin::readRecording(t.filePath(t.files().first()).toStdString()).metadata);
        QVERIFY(metadata.contains("\"acquisitionTask\":{"));
    }

    // A rise while the file before is being closed makes no file: it is
    // counted with the task's files, in the log as it happens and at the
    // end, and the next rise makes its file as ever.
    void aTriggerWhileAFileClosesIsCounted() {
        TaskRig t;
        AcquisitionTaskDefinition d = t.definition(AcquisitionTaskMode::trigger);
        d.repeatCount = 0;
        QVERIFY(t.c.startAcquisitionTask(d));
        t.feed->waitForStarts(1);
        t.run(200ms);
        t.feed->setLevel(kBridgeA, 1000);
        t.run(100ms);
        t.disk.hold(); // the file's last pages wait: it is being closed
        t.run(300ms);
        // Makes sure the second rise below really falls into the time the first file is being
        // closed; otherwise it would simply start a file.
        QCOMPARE(t.c.snapshot().taskStatuses.at("task_1").state, tovrin::TaskState::Finalizing);
        // The trigger answers to a rise, so the level has to fall before it can rise again.
        t.feed->setLevel(kBridgeA, 0);
        t.run(100ms);
        t.feed->setLevel(kBridgeA, 1000);
        t.run(300ms);
        t.disk.release();
        t.settle("task_1");

        // Two rises so far, with one file and one missed trigger; the window's text names both
        // numbers.
        QCOMPARE(t.c.taskStatus("task_1").finishedFiles, std::uint64_t(1));
        QCOMPARE(t.c.taskStatus("task_1").missedTriggers, std::uint64_t(1));
        QCOMPARE(tovrin::desktop::taskFileCountText(t.c.taskSummary(), FileCountWording::files),
                 QString("已保存 1 个文件；1 次触发在写入文件期间未记录"));
        const QList<QJsonObject> missed = t.rig.linesOf("acquisition_triggers_missed");
        QCOMPARE(missed.size(), 1);
        QCOMPARE(missed.front().value("missedTriggers").toString(), QString("1"));

        t.feed->setLevel(kBridgeA, 0);
        t.run(100ms);
        t.feed->setLevel(kBridgeA, 1000);
        t.run(400ms);
        t.settle("task_1");
        QCOMPARE(t.c.taskStatus("task_1").finishedFiles, std::uint64_t(2));
        t.c.stopAcquisitionTask("task_1");
        // The later file and the stop leave the count of missed triggers alone: it stays with the
        // task until the log line that ends it.
        QCOMPARE(t.c.taskStatus("task_1").missedTriggers, std::uint64_t(1));
        QCOMPARE(t.rig.linesOf("acquisition_task_ended").last().value("missedTriggers").toString(), QString("1"));
        QCOMPARE(t.files().size(), 2);
    }

    // While a task waits for its round or its start nothing moves on the
    // screen but the task's own line: the window's refresh, which follows
    // the engine, rests as it does with no task at all. Ten seconds of the
    // refresh timer's ticks and the task's tick once a second.
    void aWaitingTaskLeavesTheWindowAtRest_data() {
        // Both rows bring the task to the same phase, one after a recording and one before any, so
        // that nothing left over from a finished round keeps the refresh going.
        QTest::addColumn<AcquisitionTaskMode>("mode");
        QTest::newRow("periodic, between rounds") << AcquisitionTaskMode::periodic;
        QTest::newRow("timed, before its start") << AcquisitionTaskMode::timed;
    }
    void aWaitingTaskLeavesTheWindowAtRest() {
        QFETCH(AcquisitionTaskMode, mode);
        TaskRig t;
        AcquisitionTaskDefinition d = t.definition(mode);
        d.intervalSeconds = 60.0;
        d.repeatCount = 2;
        d.startsAt = t.utcNow().addSecs(30);
        // A periodic task without a start time begins at once, and the test then takes it through
        // its first round.
        if (mode == AcquisitionTaskMode::periodic) {
            d.startsAt = QDateTime();
        }
        QVERIFY(t.c.startAcquisitionTask(d));
        if (mode == AcquisitionTaskMode::periodic) {
            t.feed->waitForStarts(1);
            t.run(1100ms);
            t.settle("task_1");
        }
        QCOMPARE(t.task()->phase, TaskPhase::WaitingForStart);
        // Lets the change to waiting be announced before the updates are counted.
        t.tick();

        QSignalSpy updates(&t.c, &tovrin::desktop::Controller::updated);
        QTimer& refresh = ControllerProbe::refreshTimer(t.c);
        // 300 steps of 33 ms make 9.9 s, with a task tick at every thirtieth, ten in all. The
        // timed start, 30 s away, and the second round, at 60 s, stay out of reach.
        for (int tick = 1; tick <= 300; ++tick) {
            t.feed->clock()->advance(33ms);
            // Fires the refresh timer's signal by hand, since no event loop runs to do it.
            QVERIFY(QMetaObject::invokeMethod(&refresh, "timeout"));
            if (tick % 30 == 0) {
                ControllerProbe::tickTasks(t.c);
            }
        }
        // At most one update for each of the ten task ticks: the 300 ticks of the refresh may add
        // none.
        QVERIFY2(updates.size() <= 10, qPrintable(QString::number(updates.size())));
        QCOMPARE(t.task()->phase, TaskPhase::WaitingForStart);
    }

    void tasksShareTheAcquisitionUntilNoneNeedsIt_data() {
        QTest::addColumn<bool>("otherWaits");
        QTest::newRow("the other records") << false;
        QTest::newRow("the other waits for its start") << true;
    }
    // The acquisition runs as long as one task needs data, while the hold on sleep lasts as long
    // as any task exists, even one that only waits for its start.
    void tasksShareTheAcquisitionUntilNoneNeedsIt() {
        QFETCH(bool, otherWaits);
        TaskRig t;
        AcquisitionTaskDefinition other = t.definition(AcquisitionTaskMode::timed, "task_1");
        // A start time of now is due at once, so in that row the first task is recording when the
        // second one joins.
        other.startsAt = t.utcNow().addSecs(otherWaits ? 3600 : 0);
        QVERIFY(t.c.startAcquisitionTask(other));
        QVERIFY(t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::normal, "task_2")));
        t.feed->waitForStarts(1);
        t.run(120ms);
        t.c.stopAcquisitionTask("task_2");
        // After the second task has stopped, the engine goes on only if the first one is
        // recording.
        QCOMPARE(ControllerProbe::engineRunning(t.c), !otherWaits);
        QVERIFY(t.c.taskStatus("task_1").running);
        // One hold serves both tasks, and the one still waiting keeps it: a sleeping computer
        // would miss the start.
        QCOMPARE(t.rig.power->held(), 1);
        t.c.stopAcquisitionTask("task_1");
        QCOMPARE(t.rig.power->held(), 0);
        QVERIFY(!ControllerProbe::engineRunning(t.c));
    }

    // The second task is accepted while its folder exists and fails later, inside a tick, with no
    // caller to return false to. The error has to end that task with its reason and must not reach
    // the task that is recording.
    void aRefusalInsideAStepEndsOnlyThatTask() {
        TaskRig t;
        QVERIFY(t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::normal, "task_1")));
        t.feed->waitForStarts(1);
        QTemporaryDir gone;
        AcquisitionTaskDefinition later = t.definition(AcquisitionTaskMode::timed, "task_2");
        later.outputDirectory = gone.path();
        later.startsAt = t.utcNow().addMSecs(80);
        QVERIFY(t.c.startAcquisitionTask(later));
        // Removed only after the start was accepted, so that the refusal comes when the recording
        // is due, at 80 ms.
        QVERIFY(gone.remove());
        t.run(120ms);
        QVERIFY(!t.c.taskStatus("task_2").running);
        QCOMPARE(t.c.taskStatus("task_2").statusText,
                 QString("采集任务未能开始记录。 记录文件夹不存在：%1").arg(QDir::toNativeSeparators(gone.path())));
        QVERIFY(t.c.taskStatus("task_1").running);
        QVERIFY(ControllerProbe::engineRunning(t.c));
        t.c.stopAcquisitionTask("task_1");
    }

    // The source fails while the task waits for a trigger. The source's own text ends up in the
    // status after the word that the task was interrupted.
    void aFailedRunInterruptsTheTask() {
        TaskRig t;
        QVERIFY(t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::trigger)));
        t.feed->waitForStarts(1);
        t.run(80ms);
        t.feed->failWith("USB cable pulled");
        // The engine stops on a thread of its own. The tick has to come after that, or the
        // controller would still find it running.
        while (ControllerProbe::engineRunning(t.c)) {
            std::this_thread::yield();
        }
        t.tick();
        QVERIFY(!t.c.taskStatus("task_1").running);
        QCOMPARE(t.c.taskStatus("task_1").statusText, QString("采集任务已中断。 USB cable pulled"));
        // A task that fails has to give back its hold on sleep just like one that is stopped.
        QCOMPARE(t.rig.power->held(), 0);
    }
};

// No window system is needed, but the timers and signals need an application object; the tests
// give the ticks themselves.
QTEST_GUILESS_MAIN(TaskRuntimeTest)
#include "test_task_runtime.moc"
