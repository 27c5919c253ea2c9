// Acquisition tasks: the tick and one step of a task through its phases.

#include "desktop/controller/controller.h"

#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/controller/task_end_texts.h"
#include "desktop/controller/task_definition_checks.h"

#include <cmath>
#include <exception>

namespace tovrin::desktop {

namespace {

// Completed is not among these: stepRecordingTask handles it separately as a regular end or the
// close of a round.
bool isEndedEngineState(TaskState state) {
    return state == TaskState::Stopped || state == TaskState::Failed;
}

} // namespace

void Controller::tickAcquisitionTasks() {
    // The ids are copied because a step can erase its task from taskSettings_, which would break
    // an iterator into the map. The check in the second loop covers a task that vanished during an
    // earlier step.
    std::vector<std::string> ids;
    ids.reserve(taskSettings_.size());
    for (const auto& [id, settings] : taskSettings_) {
        ids.push_back(id);
    }
    for (const std::string& id : ids) {
        if (taskSettings_.count(id) != 0) {
            stepAcquisitionTask(id);
        }
    }
    scheduleTaskTick();
}

TaskStatus Controller::engineTaskStatus(const std::string& taskId) const {
    const auto found = snapshot_.taskStatuses.find(taskId);
    // A task the snapshot does not know yields a default status, so callers need no null check but
    // cannot tell the two apart.
    return found == snapshot_.taskStatuses.end() ? TaskStatus{} : found->second;
}

// Moves one task on by one step according to its phase. An exception from any phase ends the task
// as interrupted and does not reach the tick, so the other tasks still get their step.
void Controller::stepAcquisitionTask(const std::string& taskId) {
    const QDateTime now = taskUtcNow();
    if (taskSettings_.count(taskId) == 0) {
        return;
    }
    try {
        noteWallClockStep(taskSettings_.at(taskId), now);
        checkAutoZeroWindows(taskSettings_.at(taskId).definition);
        // Checked ahead of the phases, so a lost instrument also ends a task that is still waiting
        // for its start.
        if (realDevices_ && instrumentPortMissing()) {
            finishAcquisitionTask(taskId, desktop::tr("采集器已断开，任务已中断。"), true);
            return;
        }
        taskStatuses_[taskId];
        switch (taskSettings_.at(taskId).phase) {
        case TaskPhase::TimedRecording:
        case TaskPhase::TriggeredRecording:
            stepRecordingTask(taskId, now);
            break;
        case TaskPhase::WaitingForStart:
            stepWaitingTask(taskId, now);
            break;
        case TaskPhase::Stabilising:
            stepStabilisingTask(taskId, now);
            break;
        case TaskPhase::AutoZeroing:
            stepAutoZeroingTask(taskId, now);
            break;
        }
    } catch (const std::exception& error) {
        // If the failing step had already removed the task, this call finds no settings and does
        // nothing.
        finishAcquisitionTask(taskId, interruptedMessage(taskErrorText(error)), true);
    }
}

// Follows the engine's state of one recording: it takes over the counts, ends the task on failure
// or completion, or leads a periodic task into its next round.
void Controller::stepRecordingTask(const std::string& taskId, const QDateTime& now) {
    AcquisitionTaskSettings& settings = taskSettings_.at(taskId);
    TaskRuntimeStatus& status = taskStatuses_[taskId];
    const TaskStatus engine = engineTaskStatus(taskId);
    const bool triggered = settings.phase == TaskPhase::TriggeredRecording;
    // Must come before the status takes over the new number below; the difference between the two
    // is what makes each change logged once.
    if (triggered && engine.missedTriggers != status.missedTriggers) {
        logSessionEvent("acquisition_triggers_missed",
                        {{QStringLiteral("taskId"), QString::fromStdString(taskId)},
                         {QStringLiteral("missedTriggers"), QString::number(engine.missedTriggers)},
                         {QStringLiteral("files"), QString::number(engine.finishedFiles)}});
    }
    if (triggered && (engine.finishedFiles != status.finishedFiles || engine.missedTriggers != status.missedTriggers)) {
        // A trigger task is a single engine task whose counts run on, so they are copied. Timed
        // rounds are added instead, further down.
        status.finishedFiles = engine.finishedFiles;
        status.missedTriggers = engine.missedTriggers;
        updateTaskSummary();
        emit updated();
    }
    // A stopped acquisition ends the task too, even if the engine's status for the task shows no
    // failure itself.
    if (isEndedEngineState(engine.state) || !snapshot_.running) {
        finishAcquisitionTask(taskId, interruptedMessage(engineFailureReason(engine, snapshot_.failureText)), true);
        return;
    }
    if (engine.state == TaskState::Completed) {
        if (!triggered) {
            // Each round is its own engine task with its own count, so it is added: 2 earlier
            // files plus 1 make 3. This has to precede the repeat check. The final
            // finishAcquisitionTask call passes false for stop, so the file is not added twice.
            status.finishedFiles += engine.finishedFiles;
            updateTaskSummary();
        }
        const AcquisitionTaskDefinition& definition = settings.definition;
        // A repeat count of 0 means no limit. With 3, the task goes on after the second file (2 <
        // 3) and completes after the third.
        if (definition.mode == AcquisitionTaskMode::periodic &&
            (definition.repeatCount == 0 || status.finishedFiles < definition.repeatCount)) {
            prepareNextRound(settings, now);
            // Run in the same step, so the end time is checked and the waiting text shown without
            // another tick.
            stepWaitingTask(taskId, now);
            return;
        }
        finishAcquisitionTask(taskId, desktop::tr("采集任务已完成。"), false);
        return;
    }
    if (engine.state == TaskState::Finalizing) {
        setTaskStatusText(taskId, desktop::tr("正在保存记录文件…"));
    } else if (engine.state == TaskState::Recording) {
        setTaskStatusText(taskId, desktop::tr("正在记录…"));
    } else {
        setTaskStatusText(taskId, desktop::tr("等待触发，自动休眠已暂停。"));
    }
}

// Rounds follow the steady clock from the first one; the wall time shown
// is where the next round falls on the wall clock now.
void Controller::prepareNextRound(AcquisitionTaskSettings& settings, const QDateTime& now) {
    const std::string taskId = settings.definition.taskId;
    // The finished engine task goes first, since the next round starts under the same id. The
    // acquisition is then stopped between rounds unless another task still needs it.
    engine_->removeTask(taskId);
    if (!hasOtherActiveTask(taskId)) {
        engine_->stop();
    }
    settings.phase = TaskPhase::WaitingForStart;
    // Rounded to whole milliseconds, so 0.5 s gives 500. It must come out as at least 1, because
    // it is the divisor for missed rounds below.
    const std::chrono::milliseconds interval(std::llround(settings.definition.intervalSeconds * 1000.0));
    const SteadyClock::TimePoint steadyNow = taskSteadyNow();
    SteadyClock::TimePoint next = settings.nextRound.value_or(steadyNow) + interval;
    if (next <= steadyNow) {
        // Counts the rounds whose time has passed, including one due exactly now. With a 10 s
        // interval, a round due at 10 s and the clock at 25 s, this gives 15 / 10 + 1 = 2, and the
        // next round moves to 30 s, still on the original grid.
        const std::int64_t missed = (steadyNow - next) / interval + 1;
        settings.skippedPeriods += static_cast<std::uint64_t>(missed);
        next += missed * interval;
        logSessionEvent("acquisition_task_periods_missed", {{QStringLiteral("taskId"), QString::fromStdString(taskId)},
                                                            {QStringLiteral("count"), QString::number(missed)}});
    }
    // nextRound decides when the round starts; nextStart is its wall-clock image, used for display
    // and for the comparison with the end time.
    settings.nextRound = next;
    settings.nextStart = wallTimeOf(next, now);
}

QDateTime Controller::wallTimeOf(SteadyClock::TimePoint moment, const QDateTime& now) const {
    // Carries the distance from the steady clock over to the wall clock: a moment 5 s ahead at
    // 12:00:00 gives 12:00:05, and a past moment gives an earlier time.
    return now.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(moment - taskSteadyNow()).count());
}

// Whether the next recording of a timed or periodic task is due: the first
// at the wall time the user gave (or at once), later rounds on the steady
// clock. The rounds are timed from the moment the first became due.
bool Controller::taskRoundDue(AcquisitionTaskSettings& settings, const QDateTime& now) {
    const SteadyClock::TimePoint steadyNow = taskSteadyNow();
    if (settings.nextRound) {
        // Worked out afresh on each call, so the time shown follows a changed wall clock while the
        // round itself stays put.
        settings.nextStart = wallTimeOf(*settings.nextRound, now);
        return steadyNow >= *settings.nextRound;
    }
    if (now < settings.nextStart) {
        return false;
    }
    // A round a tick late still keeps the schedule; one seen late because
    // the wall clock jumped forward starts the schedule now.
    constexpr std::int64_t kTickLatenessMs = 1000;
    const std::int64_t lateMs = settings.nextStart.msecsTo(now);
    // Seen 300 ms late, the schedule starts 300 ms ago and later rounds keep to the requested
    // time. Seen 5000 ms late, it starts now. From here on the wall clock no longer decides.
    settings.nextRound = steadyNow - std::chrono::milliseconds(lateMs < kTickLatenessMs ? lateMs : 0);
    return true;
}

// A step of the wall clock moves no periodic round; it is noted in the log.
void Controller::noteWallClockStep(AcquisitionTaskSettings& settings, const QDateTime& now) {
    constexpr std::int64_t kStepMs = 1000;
    // The gap between wall and steady clock stays nearly constant until the wall clock is set.
    // Moving it 2 s forward raises the gap by 2000 ms and logs 2 seconds. The first call has
    // nothing to compare with and only stores the gap.
    const std::int64_t offset =
        now.toMSecsSinceEpoch() -
        std::chrono::duration_cast<std::chrono::milliseconds>(taskSteadyNow().time_since_epoch()).count();
    if (settings.wallOffsetMs && std::llabs(offset - *settings.wallOffsetMs) >= kStepMs) {
        logSessionEvent("wall_clock_stepped",
                        {{QStringLiteral("taskId"), QString::fromStdString(settings.definition.taskId)},
                         {QStringLiteral("seconds"), QString::number((offset - *settings.wallOffsetMs) / 1000.0)}});
    }
    // Stored on every step, so a step is logged once, and slow drift of less than a second between
    // steps is never logged.
    settings.wallOffsetMs = offset;
}

bool Controller::taskEndTimeReached(const AcquisitionTaskSettings& settings, const QDateTime& now,
                                    bool withNextStart) const {
    const AcquisitionTaskDefinition& definition = settings.definition;
    const bool periodic = definition.mode == AcquisitionTaskMode::periodic;
    if (!definition.endsAt.isValid() || !(periodic || definition.mode == AcquisitionTaskMode::trigger)) {
        return false;
    }
    const QDateTime endsAt = definition.endsAt.toUTC();
    // With withNextStart a periodic task also ends when its next round would begin at or after the
    // end time: with both at 12:00 it ends now instead of waiting. Modes other than periodic and
    // trigger ignore the end time.
    return now >= endsAt || (withNextStart && periodic && settings.nextStart >= endsAt);
}

// Holds the task until its countdown or start time has passed, then makes sure the acquisition
// runs and passes on to settling, zeroing or recording. The end time is checked first, so no round
// begins after it.
void Controller::stepWaitingTask(const std::string& taskId, const QDateTime& now) {
    AcquisitionTaskSettings& settings = taskSettings_.at(taskId);
    const AcquisitionTaskDefinition& definition = settings.definition;
    if (taskEndTimeReached(settings, now, true)) {
        finishAcquisitionTask(taskId, desktop::tr("采集任务已到设定的结束时间。"), false);
        return;
    }
    if (definition.mode == AcquisitionTaskMode::countdown) {
        const std::int64_t remaining =
            std::llround(definition.delaySeconds * 1000.0) - settings.sinceStart.elapsedMs(taskSteadyNow());
        if (remaining > 0) {
            // Rounded up to whole seconds, so 2001 ms shows 3 and the last millisecond still shows
            // 1, never 0.
            setTaskStatusText(taskId, desktop::tr("倒计时 %1 秒").arg((remaining + 999) / 1000));
            return;
        }
    }
    // Normal and trigger tasks have no schedule and pass straight through. The mode is tested
    // first because taskRoundDue also fixes the schedule when the first round falls due.
    if ((definition.mode == AcquisitionTaskMode::periodic || definition.mode == AcquisitionTaskMode::timed) &&
        !taskRoundDue(settings, now)) {
        QString text = desktop::tr("等待开始 · %1")
                           .arg(settings.nextStart.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        if (settings.skippedPeriods != 0) {
            text += desktop::tr(" · 已跳过 %1 轮").arg(settings.skippedPeriods);
        }
        setTaskStatusText(taskId, text);
        return;
    }
    // A preview that is already running needs no settling, so the task goes directly to the
    // zeroing decision.
    if (snapshot_.running) {
        decideTaskZeroing(taskId, true);
        return;
    }
    if (!startAcquisition()) {
        finishAcquisitionTask(taskId, desktop::tr("采集任务无法启动预览。"), true);
        return;
    }
    // The task may be gone once startAcquisition returns, so its settings are looked up again
    // rather than used through the reference taken at the top.
    if (taskSettings_.count(taskId) == 0) {
        return;
    }
    AcquisitionTaskSettings& started = taskSettings_.at(taskId);
    started.dependencyChannels = taskDependencyChannels(started);
    if (started.dependencyChannels.empty()) {
        decideTaskZeroing(taskId, true);
        return;
    }
    started.phase = TaskPhase::Stabilising;
    started.stabilisingTimer.start(taskSteadyNow());
    setTaskStatusText(taskId, desktop::tr("正在稳定信号…"));
}

// Refreshes the snapshot and reports whether the task may go on. After false the task no longer
// exists, so the caller must return without touching its settings.
bool Controller::taskAcquisitionStillRunning(const std::string& taskId) {
    refreshAcquisition();
    if (taskSettings_.count(taskId) == 0) {
        return false;
    }
    if (!snapshot_.running) {
        finishAcquisitionTask(taskId, interruptedMessage(runtimeReason(snapshot_.failureText)), true);
        return false;
    }
    return true;
}

void Controller::stepStabilisingTask(const std::string& taskId, const QDateTime& now) {
    // This round has already fallen due, so only the end time itself counts here and not the next
    // start.
    if (taskEndTimeReached(taskSettings_.at(taskId), now, false)) {
        finishAcquisitionTask(taskId, desktop::tr("采集任务已到设定的结束时间。"), false);
        return;
    }
    if (!taskAcquisitionStillRunning(taskId)) {
        return;
    }
    const AcquisitionTaskSettings& settings = taskSettings_.at(taskId);
    constexpr std::int64_t kSettleMs = 200;
    // Both conditions must hold: 200 ms have passed and each dependency channel has at least two
    // samples. Fast channels thus still get the pause, and slow ones are waited for beyond it.
    if (settings.stabilisingTimer.elapsedMs(taskSteadyNow()) < kSettleMs ||
        !dependencyChannelsReady(settings.dependencyChannels)) {
        setTaskStatusText(taskId, desktop::tr("正在稳定信号…"));
        return;
    }
    // Drops the values gathered while settling from the statistics. With other tasks present it is
    // left out, as the reset would reach their channels too. Passing false below avoids a second
    // reset.
    if (taskSettings_.size() == 1) {
        engine_->resetStatistics();
    }
    decideTaskZeroing(taskId, false);
}

void Controller::stepAutoZeroingTask(const std::string& taskId, const QDateTime& now) {
    if (taskEndTimeReached(taskSettings_.at(taskId), now, false)) {
        finishAcquisitionTask(taskId, desktop::tr("采集任务已到设定的结束时间。"), false);
        return;
    }
    if (!taskAcquisitionStillRunning(taskId)) {
        return;
    }
    AcquisitionTaskSettings& settings = taskSettings_.at(taskId);
    const std::int64_t elapsed = settings.autoZeroTimer.elapsedMs(taskSteadyNow());
    // All windows run from the same start, so the longest decides: entries of 2 s and 5 s are
    // zeroed together after 5000 ms.
    for (const AutoZeroChannel& entry : settings.autoZeroQueue) {
        if (elapsed < std::llround(entry.seconds * 1000.0)) {
            setTaskStatusText(taskId, desktop::tr("正在自动调零…"));
            return;
        }
    }
    const std::optional<bool> zeroed = zeroQueuedChannels(settings);
    // Some channel has no usable value yet. The phase stays as it is, so the next tick tries again
    // with no scale changed.
    if (!zeroed) {
        setTaskStatusText(taskId, desktop::tr("正在自动调零…"));
        return;
    }
    if (*zeroed) {
        // Brings the new offsets into the metadata of all tasks and passes it to the other running
        // trigger tasks. This task is excluded because its engine task does not exist yet and
        // startEngineTask builds its metadata itself.
        refreshTaskMetadata(taskId);
    }
    if (taskSettings_.size() == 1) {
        engine_->resetStatistics();
    }
    // Set before the start, since startTaskRecording may end the task and erase these settings.
    taskSettings_.at(taskId).autoZeroDone = true;
    startTaskRecording(taskId);
}

} // namespace tovrin::desktop
