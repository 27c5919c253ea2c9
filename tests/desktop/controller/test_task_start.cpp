// Starting acquisition tasks: the refusals of the current state, every check
// of a definition with its exact text, the task lock, the file prefix and the
// combined summary.
#include "desktop/controller/task_file_prefix.h"
#include "engine/trigger_expression.h"
#include "task_rig.h"

#include <QRegularExpression>
#include <QtTest>

#include <functional>

using namespace testsupport;
using tovrin::TriggerCondition;
using tovrin::TriggerConditionKind;
using tovrin::TriggerLogic;
using tovrin::desktop::AcquisitionTaskDefinition;
using tovrin::desktop::AcquisitionTaskMode;
using tovrin::desktop::AutoZeroChannel;
using tovrin::desktop::ControllerProbe;

namespace {

using Edit = std::function<void(AcquisitionTaskDefinition&)>;

// Goes through whole milliseconds because QDateTime resolves no finer. The table treats the result
// as the controller's present moment: a start 1 ms earlier is refused and one exactly at it is
// accepted.
QDateTime rigStart() {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(kRigUtcStart.time_since_epoch()).count(), Qt::UTC);
}

// Only channel and threshold vary; the kind is fixed at greater. Callers here keep the default
// threshold, since these rows test how conditions are validated and not when they fire.
TriggerCondition condition(const std::string& channel, double threshold = 500.0) {
    return TriggerCondition{channel, TriggerConditionKind::greater, threshold, 0.0, 1};
}

// The id must stay equal to the "math/double" used in the table. With another id those rows would
// name an unknown channel and no longer show that a calculated one is refused.
tovrin::MathChannelDefinition doubledA() {
    tovrin::MathChannelDefinition math;
    math.id = math.name = "math/double";
    math.inputX = kBridgeA;
    math.expression = "x * 2";
    return math;
}

} // namespace

// QTest::addColumn and QFETCH store values in QVariant, so both column types must be declared as
// metatypes, outside any namespace and before the test class uses them.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(AcquisitionTaskMode)

class TaskStartTest : public QObject {
    Q_OBJECT

private slots:
    // Each row names a mode, one edit to an otherwise usable definition and the exact text
    // expected. Keeping an edit to one fault matters: with two, the row would depend on which
    // check runs first.
    void checksEveryDefinition_data() {
        QTest::addColumn<AcquisitionTaskMode>("mode");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("refusal"); // empty: the task starts

        using M = AcquisitionTaskMode;
        // The lambdas run later, in the test body, after this function has returned, so they
        // capture this by value.
        const QDateTime now = rigStart();
        QTest::newRow("missing folder") << M::countdown
                                        << Edit([](auto& d) { d.outputDirectory = "/nonexistent/tasks"; })
                                        << "记录文件夹不存在：/nonexistent/tasks";
        QTest::newRow("no folder") << M::countdown << Edit([](auto& d) { d.outputDirectory.clear(); })
                                   << "请选择可写入的记录文件夹。";
        // Duplicate and unknown channels share one text, while an empty list, two rows below, has
        // its own.
        QTest::newRow("duplicate channel") << M::countdown << Edit([](auto& d) { d.channels = {kBridgeA, kBridgeA}; })
                                           << "记录通道已变更，请重新选择。";
        QTest::newRow("unknown channel") << M::countdown << Edit([](auto& d) { d.channels = {"dev/gone"}; })
                                         << "记录通道已变更，请重新选择。";
        QTest::newRow("no channel") << M::countdown << Edit([](auto& d) { d.channels.clear(); })
                                    << "请至少选择一个记录通道。";
        // The edit does nothing: a timed definition as the rig builds it is already refused until
        // a row gives it a start.
        QTest::newRow("timed without a start") << M::timed << Edit([](auto&) {}) << "开始时间必须在当前时间之后。";
        QTest::newRow("timed start in the past")
            << M::timed << Edit([now](auto& d) { d.startsAt = now.addMSecs(-1); }) << "开始时间必须在当前时间之后。";
        // Together with the row above this fixes the boundary: now minus 1 ms is refused, now
        // itself is accepted, although the refusal text speaks of a time after the present.
        QTest::newRow("timed start now") << M::timed << Edit([now](auto& d) { d.startsAt = now; }) << "";
        // The end bound is strict where the start bound is not: an end equal to now is refused.
        QTest::newRow("trigger ending now") << M::trigger << Edit([now](auto& d) { d.endsAt = now; })
                                            << "结束时间必须晚于任务的开始时间。";
        QTest::newRow("periodic ending at its start")
            << M::periodic << Edit([now](auto& d) {
                   // The start lies 10 s ahead so that it passes its own check, leaving the equal
                   // end as the only fault.
                   d.startsAt = now.addSecs(10);
                   d.endsAt = now.addSecs(10);
               })
            << "结束时间必须晚于任务的开始时间。";
        QTest::newRow("periodic 60 s every 60 s") << M::periodic << Edit([](auto& d) {
            d.durationSeconds = 60.0;
            d.intervalSeconds = 60.0;
        }) << "采集周期必须大于每次采集时长。";
        // The interval exceeds the duration by 0.4 ms and is still refused. A plain floating-point
        // comparison of the two values would accept it, so this row guards the coarser comparison.
        QTest::newRow("periodic 60 s every 60.0004 s") << M::periodic << Edit([](auto& d) {
            d.durationSeconds = 60.0;
            d.intervalSeconds = 60.0004;
        }) << "采集周期必须大于每次采集时长。";
        QTest::newRow("periodic without a duration")
            << M::periodic << Edit([](auto& d) { d.durationSeconds.reset(); }) << "请输入有效的采集时长。";
        // The start is moved 5 s ahead because a timed task without one is refused for that
        // reason, which would hide the duration check.
        QTest::newRow("timed duration too long") << M::timed << Edit([now](auto& d) {
            d.startsAt = now.addSecs(5);
            d.durationSeconds = 2678400.5;
        }) << "请输入有效的采集时长。";
        // Zero is a valid countdown; only a negative delay is refused. Both edits replace the 5 s
        // that the test body sets beforehand.
        QTest::newRow("countdown of 0 s") << M::countdown << Edit([](auto& d) { d.delaySeconds = 0.0; }) << "";
        QTest::newRow("countdown of -1 s") << M::countdown << Edit([](auto& d) { d.delaySeconds = -1.0; })
                                           << "请输入有效的倒计时。";
        QTest::newRow("trigger without condition or channel")
            << M::trigger << Edit([](auto& d) { d.triggerChannel.clear(); }) << "请选择一个有效的物理触发通道。";
        QTest::newRow("trigger on the unscaled input") << M::trigger << Edit([](auto& d) { d.triggerChannel = kUnscaled; })
                                                       << "";
        // The test body defines this channel before starting, so it exists and the refusal is
        // about its being calculated. The row above shows that an unscaled input may trigger.
        QTest::newRow("trigger on a calculated channel")
            << M::trigger << Edit([](auto& d) { d.triggerChannel = "math/double"; }) << "请选择一个有效的物理触发通道。";
        // Taken from the validator so that the row checks that the controller passes its message
        // on unchanged. The 2 matches the two conditions listed in the row. An empty message here
        // would turn the row into one that expects a start.
        const QString badExpression =
            QString::fromStdString(tovrin::validateTriggerExpression("C1 &&", 2).message);
        QTest::newRow("bad expression") << M::trigger << Edit([](auto& d) {
            d.triggerConditions = {condition(kBridgeA), condition(kBridgeB)};
            d.triggerLogic = TriggerLogic::expression;
            d.triggerExpression = "C1 &&";
        }) << badExpression;
        // Two conditions can never give three matches, so the count is out of range at the top;
        // the end condition row with a count of 0 covers the bottom.
        QTest::newRow("at least 3 of 2") << M::trigger << Edit([](auto& d) {
            d.triggerConditions = {condition(kBridgeA), condition(kBridgeB)};
            d.triggerLogic = TriggerLogic::atLeastN;
            d.triggerMinMatchCount = 3;
        }) << "至少满足条件数必须在有效范围内。";
        // The start trigger is left untouched, so the refusal must come from the end conditions,
        // which have their own texts apart from those of the start trigger.
        QTest::newRow("end condition on a calculated channel") << M::trigger << Edit([](auto& d) {
            d.endCondition = 3;
            d.endConditions = {condition("math/double")};
        }) << "请检查结束条件的物理通道和阈值设置。";
        QTest::newRow("end at least 0") << M::trigger << Edit([](auto& d) {
            d.endCondition = 3;
            d.endConditions = {condition(kBridgeB)};
            d.endLogic = TriggerLogic::atLeastN;
            d.endMinMatchCount = 0;
        }) << "结束条件的至少满足数必须在有效范围内。";
        QTest::newRow("negative pre-trigger time")
            << M::trigger << Edit([](auto& d) { d.preSeconds = -0.1; }) << "请检查触发阈值、保持时间和前后记录时长。";
        // The lower bound 2.0 lies above the upper bound 1.0, so no value could fall between them.
        // The text is the one that also covers bad pre-trigger times.
        QTest::newRow("range with its bounds reversed") << M::trigger << Edit([](auto& d) {
            d.condition = TriggerConditionKind::between;
            d.threshold = 2.0;
            d.upperThreshold = 1.0;
        }) << "请检查触发阈值、保持时间和前后记录时长。";
        // Both ends of the auto-zero range are inclusive: 0.2 s and 30 s start, while 30.001 s is
        // refused.
        QTest::newRow("auto-zero window 0.2 s")
            << M::countdown << Edit([](auto& d) { d.autoZeroChannels = {AutoZeroChannel{kBridgeA, 0.2}}; }) << "";
        QTest::newRow("auto-zero window 30 s")
            << M::countdown << Edit([](auto& d) { d.autoZeroChannels = {AutoZeroChannel{kBridgeA, 30.0}}; }) << "";
        QTest::newRow("auto-zero window 30.001 s")
            << M::countdown << Edit([](auto& d) { d.autoZeroChannels = {AutoZeroChannel{kBridgeA, 30.001}}; })
            << "自动调零时长须在 0.2 至 30 秒之间。";
        // With autoZeroAll set the common window counts instead of one per channel, and it obeys
        // the same limits: 0.1 s is below 0.2 s.
        QTest::newRow("common auto-zero window 0.1 s") << M::countdown << Edit([](auto& d) {
            d.autoZeroAll = true;
            d.autoZeroSeconds = 0.1;
        }) << "自动调零时长须在 0.2 至 30 秒之间。";
    }
    void checksEveryDefinition() {
        QFETCH(AcquisitionTaskMode, mode);
        QFETCH(Edit, edit);
        QFETCH(QString, refusal);
        TaskRig t;
        // Must precede the start: the rows about calculated channels rely on this definition being
        // in force.
        QVERIFY(t.c.applyMathChannels({doubledA()}));
        AcquisitionTaskDefinition d = t.definition(mode);
        d.delaySeconds = 5.0; // countdowns wait, so nothing else starts
        // Applied last, so that a row can override the delay set above.
        edit(d);
        // Counted just before the start so that a refusal can be shown to add exactly one message,
        // whatever the setup has already reported.
        const int before = t.messages.size();
        const bool started = t.c.startAcquisitionTask(d);
        QCOMPARE(started, refusal.isEmpty());
        if (!refusal.isEmpty()) {
            QCOMPARE(t.messages.size(), before + 1);
            QCOMPARE(t.lastMessage(), refusal);
            // A refused definition is also logged as an operation error, with the same text as the
            // message.
            QCOMPARE(t.rig.linesOf("operation_error").last().value("reason").toString(), refusal);
            // A refusal must leave nothing behind: no running task, no active task timer and no
            // power lock.
            QVERIFY(!t.c.taskStatus("task_1").running);
            QVERIFY(!ControllerProbe::taskTimer(t.c).isActive());
            QCOMPARE(t.rig.power->held(), 0);
            return;
        }
        QVERIFY(t.c.taskStatus("task_1").running);
        t.c.stopAcquisitionTask("task_1");
        // A task that was already recording also names the file it cut.
        QVERIFY(t.lastMessage().startsWith("采集任务已停止。"));
    }

    // Refusals caused by the controller's state, not by the definition, are reported to the user
    // at most; the check near the end shows that none of them reaches the log as an operation
    // error.
    void stateRefusalsOnlySayWhy() {
        TaskRig t;
        AcquisitionTaskDefinition lone = t.definition(AcquisitionTaskMode::normal);
        // Without multipleTasks a normal task is refused silently, with no message at all.
        lone.multipleTasks = false;
        QVERIFY(!t.c.startAcquisitionTask(lone));
        QCOMPARE(t.messages.size(), 0);
        // The status answers with the id it was asked for even though no such task has ever
        // started.
        QVERIFY(t.c.taskStatus("task_1").taskId == "task_1" && !t.c.taskStatus("task_1").running);

        QVERIFY(t.c.startPreview());
        // Wait until the preview has really started the feed, so that the refusal is tested
        // against a running preview.
        t.feed->waitForStarts(1);
        QVERIFY(!t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::trigger)));
        QCOMPARE(t.lastMessage(), QString("请先停止预览和记录，再启动采集任务。"));
        t.c.stopAcquisition();

        QVERIFY(t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::trigger, "task_1")));
        QVERIFY(t.c.snapshot().running);
        // The same id again: refused as running even though the state would refuse too.
        ControllerProbe::setSleeping(t.c, true);
        QVERIFY(!t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::trigger, "task_1")));
        QCOMPARE(t.lastMessage(), QString("该采集任务已在运行中。"));
        // With a new id the duplicate check no longer applies, so the same forced state now yields
        // its own message. This shows the order of the two checks.
        QVERIFY(!t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::trigger, "task_2")));
        QCOMPARE(t.lastMessage(), QString("请先停止手动记录或校准采点，再启动采集任务。"));
        ControllerProbe::setSleeping(t.c, false);
        // A running acquisition no longer refuses a second task.
        QVERIFY(t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::trigger, "task_2")));
        QVERIFY(t.rig.linesOf("operation_error").isEmpty());
        t.c.stopAcquisition(); // stops every task while tasks run
        QVERIFY(!t.c.taskSummary().running);
    }

    void aChannelZeroedForOneTaskMayNotBeRecordedByAnother() {
        TaskRig t;
        QVERIFY(t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::normal, "task_1")));
        // The conflict below needs a task that is already recording, not one that is still
        // waiting.
        QCOMPARE(ControllerProbe::task(t.c, "task_1")->phase, tovrin::desktop::TaskPhase::TimedRecording);
        AcquisitionTaskDefinition zeroing = t.definition(AcquisitionTaskMode::normal, "task_2");
        // The second task records only the other channel. The clash therefore lies in zeroing a
        // channel that the first task is recording, not in sharing a recorded channel.
        zeroing.channels = {kBridgeB};
        zeroing.autoZeroChannels = {AutoZeroChannel{kBridgeA, 1.0}};
        QVERIFY(!t.c.startAcquisitionTask(zeroing));
        QCOMPARE(t.lastMessage(),
                 QString("所选自动调零通道正在被其他任务记录，请关闭自动调零或待其他任务完成后再启动。"));
        QVERIFY(t.c.isAutoZeroChannelBusy(kBridgeA, std::string()));
        // A task does not block itself: asked on behalf of task_1, the channel that only task_1
        // records counts as free.
        QVERIFY(!t.c.isAutoZeroChannelBusy(kBridgeA, "task_1"));
        // The refused task wanted to record this channel, so finding it free shows that the
        // refusal left no claim on it.
        QVERIFY(!t.c.isAutoZeroChannelBusy(kBridgeB, std::string()));
        // Zeroing the channel that the task itself records is allowed, as no other task records
        // it.
        zeroing.autoZeroChannels = {AutoZeroChannel{kBridgeB, 1.0}};
        QVERIFY(t.c.startAcquisitionTask(zeroing));
        t.c.stopAcquisition(); // stops every task while tasks run
    }

    // The power lock is shared by all tasks: the first start takes it and the end of the last task
    // releases it. The rig counts attempts and locks held separately, which tells reuse from
    // taking it anew.
    void theTaskLockLivesWhileAnyTaskExists() {
        TaskRig t;
        QVERIFY(t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::trigger, "task_1")));
        QCOMPARE(t.rig.power->held(), 1);
        QVERIFY(ControllerProbe::taskTimer(t.c).isActive());

        // An unknown mode fails after the lock is taken; a running task keeps it.
        AcquisitionTaskDefinition unknown = t.definition(static_cast<AcquisitionTaskMode>(5), "task_5");
        QVERIFY(!t.c.startAcquisitionTask(unknown));
        QCOMPARE(t.lastMessage(), QString("Unknown acquisition task mode"));
        QCOMPARE(t.rig.power->held(), 1);

        QVERIFY(t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::trigger, "task_2")));
        // Still one attempt after three starts, one of them failed: later starts reuse the lock
        // already held.
        QCOMPARE(t.rig.power->attempts, 1);
        t.c.stopAcquisitionTask("task_1");
        QCOMPARE(t.rig.power->held(), 1);
        t.c.stopAcquisitionTask("task_2");
        QCOMPARE(t.rig.power->held(), 0);
        QVERIFY(!ControllerProbe::taskTimer(t.c).isActive());
        QVERIFY(!ControllerProbe::engineRunning(t.c));

        // Alone, the failed start lets the lock go again.
        QVERIFY(!t.c.startAcquisitionTask(unknown));
        // The attempt count rises to 2, so the lock really was taken before the failure, and the
        // next line shows it was given back.
        QCOMPARE(t.rig.power->attempts, 2);
        QCOMPARE(t.rig.power->held(), 0);
        QVERIFY(!ControllerProbe::taskLockHeld(t.c));
        QVERIFY(!t.c.taskSummary().running);
    }

    void closingTheControllerEndsItsTasks() {
        TaskRig t;
        QVERIFY(t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::normal)));
        t.feed->waitForStarts(1);
        t.run(std::chrono::milliseconds(200));
        // Read before the controller is destroyed, as the path can't be asked for afterwards.
        const QString log = t.c.sessionLogPath();
        t.rig.destroyController();
        QCOMPARE(t.rig.power->held(), 0);
        const QList<QJsonObject> lines = readLogLines(log);
        // Destroying the controller with a task still recording must end the session log properly,
        // with session_end as its last line.
        QCOMPARE(lines.last().value("event").toString(), QString("session_end"));
        QCOMPARE(t.files().size(), 1); // closed, if incomplete
    }

    // Without the lock the machine could sleep during a task, so a refusal stops the start before
    // the engine runs. The message joins a fixed text with the error of the power backend, and no
    // operation error is logged.
    void aRefusedLockStartsNothing() {
        TaskRig t;
        t.rig.power->refusing = true;
        QVERIFY(!t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::trigger)));
        QCOMPARE(t.lastMessage(), QString("无法阻止系统自动休眠，采集任务未启动。 "
                                          "org.freedesktop.DBus.Error.AccessDenied: refused"));
        QVERIFY(t.rig.linesOf("operation_error").isEmpty());
        QVERIFY(t.rig.linesOf("acquisition_task_started").isEmpty());
        QVERIFY(!t.c.taskStatus("task_1").running);
        QVERIFY(!t.c.snapshot().running);
    }

    void onInstrumentsOnlyTheTaskLockIsHeld() {
        TaskRig t(false);
        ControllerProbe::setRealDevices(t.c, "VMT620");
        QVERIFY(t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::trigger)));
        t.feed->waitForStarts(1);
        t.run(std::chrono::milliseconds(80));
        QVERIFY(t.c.snapshot().running);
        // The power monitor must not prevent sleep as well while a task runs; the single lock
        // counted next belongs to the task.
        QVERIFY(!ControllerProbe::powerMonitor(t.c).isPreventingIdleSleep());
        QCOMPARE(t.rig.power->held(), 1);
        QCOMPARE(t.rig.power->reasons, QStringList({"TOVRIN acquisition task"}));
        t.c.stopAcquisitionTask("task_1");
        QCOMPARE(t.rig.power->held(), 0);
    }

    void aStartIsLoggedAndNamesItsFiles() {
        TaskRig t;
        QVERIFY(t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::trigger)));
        const QList<QJsonObject> started = t.rig.linesOf("acquisition_task_started");
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().value("mode").toString(), QString("trigger"));
        QCOMPARE(started.first().value("taskId").toString(), QString("task_1"));
        const QString prefix = ControllerProbe::task(t.c, "task_1")->filePrefix;
        // 6 letters, 8 date digits, 6 time digits and 12 hex digits, plus 3 underscores, make 35.
        QCOMPARE(prefix.size(), 35);
        // File names carry local time, so the UTC start is converted; comparing in UTC would fail
        // in other time zones.
        const QString local = rigStart().toLocalTime().toString("yyyyMMdd_HHmmss");
        QVERIFY2(QRegularExpression("^TOVRIN_" + local + "_[0-9a-f]{12}$").match(prefix).hasMatch(), qPrintable(prefix));
        QCOMPARE(QDir(ControllerProbe::task(t.c, "task_1")->definition.outputDirectory).absolutePath(),
                 QDir(t.folder.path()).absolutePath());
        t.c.stopAcquisitionTask("task_1");
        const QList<QJsonObject> ended = t.rig.linesOf("acquisition_task_ended");
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().value("message").toString(), QString("采集任务已停止。"));
        // The count is logged as a string. It is 0 because the trigger had not fired before the
        // task was stopped.
        QCOMPARE(ended.first().value("files").toString(), QString("0"));
    }

    void prefixesAreDistinctPerStart() {
        const QDateTime local(QDate(2026, 3, 4), QTime(5, 6, 7));
        // Mixed case on purpose: the prefix takes the first 12 hex digits, drops the dash and
        // lowers the case, so 0123ABCD-4567 becomes 0123abcd4567.
        const QUuid uuid("{0123ABCD-4567-89ab-cdef-0123456789AB}");
        QCOMPARE(tovrin::desktop::taskFilePrefix(local, uuid), QString("TOVRIN_20260304_050607_0123abcd4567"));
        // Both calls share the same second, so only the UUID part can keep the names of two such
        // starts apart.
        QVERIFY(tovrin::desktop::taskFilePrefix(local, QUuid::createUuid()) !=
                tovrin::desktop::taskFilePrefix(local, QUuid::createUuid()));
    }

    // With one task the summary repeats that task's id, mode and text. With two it gives a count
    // instead and leaves id and mode empty, so callers must not assume that a running summary has
    // a mode.
    void theSummaryCombinesRunningTasks() {
        TaskRig t;
        QVERIFY(t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::trigger, "task_1")));
        QCOMPARE(t.c.taskSummary().taskId, std::string("task_1"));
        QCOMPARE(t.c.taskSummary().statusText, QString("等待触发，自动休眠已暂停。"));
        QVERIFY(t.c.taskSummary().mode == AcquisitionTaskMode::trigger);
        QVERIFY(!t.c.isIdle());
        QVERIFY(t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::trigger, "task_2")));
        QCOMPARE(t.c.taskSummary().statusText, QString("运行中 2 个任务"));
        QCOMPARE(t.c.taskSummary().taskCount, std::uint64_t(2));
        QVERIFY(!t.c.taskSummary().mode.has_value());
        QVERIFY(t.c.taskSummary().taskId.empty());
        t.c.stopAcquisition(); // stops every task while tasks run
        QVERIFY(!t.c.taskSummary().running);
        QCOMPARE(t.c.taskSummary().taskCount, std::uint64_t(0));
        // A stopped task can still be asked for its last text, although the summary no longer
        // counts it.
        QCOMPARE(t.c.taskStatus("task_2").statusText, QString("采集任务已停止。"));
        QVERIFY(t.c.isIdle());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file must be included
// after the class because a Q_OBJECT class defined in a source file has no header for moc to
// process.
QTEST_GUILESS_MAIN(TaskStartTest)
#include "test_task_start.moc"
