// Acquisition tasks: their status queries, the combined summary and the
// start with every check it makes.

#include "desktop/controller/controller.h"
#include "desktop/controller/zeroing_rules.h"

#include "core/translation.h"
#include "desktop/controller/task_definition_checks.h"
#include "desktop/controller/task_file_prefix.h"

#include <QDir>
#include <QUuid>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tovrin::desktop {

// Reads the combined summary, not taskSettings_, so it is only as current as the last
// updateTaskSummary call.
bool Controller::taskRunning() const {
    return taskSummary_.running;
}

// Wall time in UTC, cut to whole milliseconds. It jumps when the computer's clock is set, so it
// serves start and end times given by the user, while elapsed times use taskSteadyNow. An injected
// clock replaces the system one.
QDateTime Controller::taskUtcNow() const {
    const auto now = services_.utcClock ? services_.utcClock() : std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The common time base for the task timers and periodic rounds; values from another clock must not
// be mixed with it. Unlike utcClock, this service has no fallback and must be set.
SteadyClock::TimePoint Controller::taskSteadyNow() const {
    return services_.clock->throughSuspendNow();
}

TaskRuntimeStatus Controller::taskStatus(const std::string& taskId) const {
    // finishAcquisitionTask keeps the status entry when it erases the settings, so the last
    // message and counts of an ended task can still be read here. An unknown id gets a default
    // status and creates no entry.
    if (const auto found = taskStatuses_.find(taskId); found != taskStatuses_.end()) {
        return found->second;
    }
    TaskRuntimeStatus unknown;
    unknown.taskId = taskId;
    return unknown;
}

bool Controller::canStartTask() const {
    if (!engine_ || systemSleeping_ || reconnectingDevice_ || snapshot_.capture.active || engine_->isRecording()) {
        return false;
    }
    // A running task already keeps the controller from being idle, so further tasks are allowed
    // beside it; otherwise the controller must be idle.
    return taskRunning() || isIdle();
}

bool Controller::isAutoZeroChannelBusy(const std::string& channelId, const std::string& taskId) const {
    return autoZeroChannelBusy(runningTaskPhases(), snapshot_.taskStatuses, channels_, channelId, taskId);
}

bool Controller::startAcquisitionTask(AcquisitionTaskDefinition definition) {
    // A plain recording is refused here without a message unless the definition asks for several
    // tasks.
    if (definition.mode == AcquisitionTaskMode::normal && !definition.multipleTasks) {
        return false;
    }
    // A copy, because the definition is moved into the settings below while the id is still needed
    // after that.
    const std::string taskId = definition.taskId;
    if (taskSettings_.count(taskId) != 0) {
        emit message(desktop::tr("该采集任务已在运行中。"));
        return false;
    }
    // The first task needs an idle controller with no preview running. Later ones join the
    // acquisition that is already going, so only sleep, reconnection, a capture or a manual
    // recording blocks them.
    if (taskSettings_.empty()) {
        if (!isIdle() || !engine_ || snapshot_.running || snapshot_.capture.active) {
            emit message(desktop::tr("请先停止预览和记录，再启动采集任务。"));
            return false;
        }
    } else if (!engine_ || systemSleeping_ || reconnectingDevice_ || snapshot_.capture.active ||
               engine_->isRecording()) {
        emit message(desktop::tr("请先停止手动记录或校准采点，再启动采集任务。"));
        return false;
    }

    // One reading serves the checks, the first start time and the file prefix, so they cannot
    // disagree about the moment of the start.
    const QDateTime now = taskUtcNow();
    try {
        TaskCheckContext context;
        context.visibleChannels = visibleChannels_;
        context.nowUtc = now;
        context.autoZeroChannelBusy = [&](const std::string& channelId) {
            return isAutoZeroChannelBusy(channelId, taskId);
        };
        context.instrumentPortMissing = realDevices_ && instrumentPortMissing();
        checkTaskDefinition(definition, context);
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }

    try {
        // Taken only once the definition has passed its checks, so a refused one leaves the lock
        // alone. It is let go when the last task ends.
        taskAssertion_.acquire();
    } catch (const std::exception& error) {
        emit message(desktop::tr("无法阻止系统自动休眠，采集任务未启动。") + QLatin1Char(' ') +
                     QString::fromUtf8(error.what()));
        return false;
    }

    try {
        AcquisitionTaskSettings settings;
        settings.definition = std::move(definition);
        // A relative folder is resolved once, now, so a later change of the working directory does
        // not move the files of later rounds.
        settings.definition.outputDirectory = QDir(settings.definition.outputDirectory).absolutePath();
        // Without a start time the first round is due immediately.
        settings.nextStart = settings.definition.startsAt.isValid() ? settings.definition.startsAt.toUTC() : now;
        settings.sinceStart.start(taskSteadyNow());
        settings.filePrefix = taskFilePrefix(now.toLocalTime(), QUuid::createUuid());
        settings.metadataJson = buildTaskRecordingMetadata(settings);

        const AcquisitionTaskMode mode = settings.definition.mode;
        taskSettings_.insert_or_assign(taskId, std::move(settings));
        TaskRuntimeStatus& status = taskStatuses_[taskId];
        // Replaces whatever an earlier run under the same id left behind, so its file counts start
        // at zero again.
        status = TaskRuntimeStatus{true, mode, desktop::tr("采集任务已启动"), 0, 0, 0, taskId, 1};
        updateTaskSummary();
        logSessionEvent("acquisition_task_started",
                        {{QStringLiteral("mode"), QString::fromLatin1(acquisitionTaskModeName(mode))},
                         {QStringLiteral("taskId"), QString::fromStdString(taskId)}});
    } catch (const std::exception& error) {
        // The lock was taken for this start alone: without a task it would
        // keep the computer awake until some other task ended.
        if (taskSettings_.empty()) {
            taskAssertion_.release();
        }
        return reportOperationError(error);
    }
    // The first step runs at once instead of waiting for the tick. It can already end the task,
    // for example when the recording is refused, which is why the result is looked up again below.
    stepAcquisitionTask(taskId);
    scheduleTaskTick();
    return taskSettings_.count(taskId) != 0;
}

// Rebuilds the summary from the per-task statuses: one running task is mirrored, several are added
// up, and with none running the remembered statuses of ended tasks are shown. It must run after a
// change to counts or texts.
void Controller::updateTaskSummary() {
    const std::size_t running = taskSettings_.size();
    TaskRuntimeStatus& summary = taskSummary_;
    // Several tasks show the files of them all together.
    const auto countFilesOf = [&summary](const TaskRuntimeStatus& status) {
        summary.finishedFiles += status.finishedFiles;
        summary.incompleteFiles += status.incompleteFiles;
        summary.missedTriggers += status.missedTriggers;
    };
    // countFilesOf adds, so the counts must be cleared first or each call would pile onto the
    // last.
    summary.finishedFiles = 0;
    summary.incompleteFiles = 0;
    summary.missedTriggers = 0;
    if (running == 1) {
        const std::string& id = taskSettings_.begin()->first;
        TaskRuntimeStatus& status = taskStatuses_[id];
        summary.mode = status.mode;
        summary.statusText = status.statusText;
        countFilesOf(status);
        summary.taskId = status.taskId;
        summary.running = true;
        summary.taskCount = 1;
        return;
    }
    if (running > 1) {
        // Only running tasks count here: two of them with 2 and 3 files show 5, whatever ended
        // tasks left.
        for (const auto& [id, settings] : taskSettings_) {
            if (const auto found = taskStatuses_.find(id); found != taskStatuses_.end()) {
                countFilesOf(found->second);
            }
        }
        summary.running = true;
        summary.taskCount = running;
        summary.mode.reset();
        summary.taskId.clear();
        summary.statusText = desktop::tr("运行中 %1 个任务").arg(running);
        return;
    }
    summary.running = false;
    summary.taskCount = 0;
    summary.mode.reset();
    if (taskStatuses_.size() == 1) {
        const TaskRuntimeStatus& only = taskStatuses_.begin()->second;
        summary.statusText = only.statusText;
        countFilesOf(only);
        summary.taskId = only.taskId;
        return;
    }
    // Several ended tasks have no common message, so their files are added up and the status text
    // stays as it was.
    for (const auto& [id, status] : taskStatuses_) {
        countFilesOf(status);
    }
    summary.taskId.clear();
}

} // namespace tovrin::desktop
