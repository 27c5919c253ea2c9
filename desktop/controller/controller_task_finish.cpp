// Acquisition tasks: the user's stop, how a task ends, and the shutdown of
// every task with the controller.

#include "desktop/controller/controller.h"
#include "desktop/controller/zeroing_rules.h"

#include "core/translation.h"

#include <algorithm>

namespace tovrin::desktop {

void Controller::stopAcquisitionTask(const std::string& taskId) {
    if (taskSettings_.count(taskId) == 0) {
        return;
    }
    // Finishing first closes an open-ended recording as a complete file; a
    // finite window's file stays incomplete.
    engine_->finishTask(taskId);
    finishAcquisitionTask(taskId, desktop::tr("采集任务已停止。"), true);
}

void Controller::stopAllAcquisitionTasks() {
    std::vector<std::string> ids;
    for (const auto& [id, settings] : taskSettings_) {
        ids.push_back(id);
    }
    for (const std::string& id : ids) {
        stopAcquisitionTask(id);
    }
}

bool Controller::hasOtherActiveTask(const std::string& taskId) const {
    return std::any_of(taskSettings_.begin(), taskSettings_.end(), [&](const auto& entry) {
        return entry.first != taskId && entry.second.phase != TaskPhase::WaitingForStart;
    });
}

void Controller::setTaskStatusText(const std::string& taskId, const QString& text) {
    TaskRuntimeStatus& status = taskStatuses_[taskId];
    if (status.statusText == text) {
        return;
    }
    status.statusText = text;
    updateTaskSummary();
    emit updated();
}

void Controller::finishAcquisitionTask(const std::string& taskId, const QString& endMessage, bool stop) {
    const auto found = taskSettings_.find(taskId);
    if (found == taskSettings_.end()) {
        return;
    }
    const TaskPhase phase = found->second.phase;
    if (stop) {
        engine_->stopTask(taskId);
    }
    engine_->waitForTask(taskId);
    refreshAcquisition();

    TaskRuntimeStatus& status = taskStatuses_[taskId];
    status.taskId = taskId;
    if (const auto engine = snapshot_.taskStatuses.find(taskId); engine != snapshot_.taskStatuses.end()) {
        if (phase == TaskPhase::TriggeredRecording) {
            status.finishedFiles = engine->second.finishedFiles;
        } else if (stop && phase == TaskPhase::TimedRecording) {
            status.finishedFiles += engine->second.finishedFiles;
        }
    }
    engine_->removeTask(taskId);
    taskSettings_.erase(taskId);
    status.running = false;
    status.mode.reset();
    status.statusText = endMessage;
    status.taskCount = 0;
    const std::uint64_t files = status.finishedFiles;

    if (!hasOtherActiveTask(taskId)) {
        engine_->stop();
    }
    if (taskSettings_.empty()) {
        taskTimer_.stop();
        taskAssertion_.release();
    }
    updateTaskSummary();
    refreshAcquisition();
    logSessionEvent("acquisition_task_ended", {{QStringLiteral("taskId"), QString::fromStdString(taskId)},
                                               {QStringLiteral("message"), endMessage},
                                               {QStringLiteral("files"), QString::number(files)}});
    emit updated();
    emit message(endMessage);
}

// Before the controller goes: the tick, the tasks and the engine stop, the
// writers close their files, and the task lock is let go.
void Controller::shutDownTasks() {
    if (!taskSettings_.empty()) {
        taskTimer_.stop();
        engine_->stopAllTasks();
        engine_->stop();
        engine_->waitForWriters();
        taskSettings_.clear();
    }
    taskAssertion_.release();
}

// Each running task's phase and the channels it records, for the zeroing rules.
std::vector<RunningTaskPhase> Controller::runningTaskPhases() const {
    std::vector<RunningTaskPhase> phases;
    phases.reserve(taskSettings_.size());
    for (const auto& [id, settings] : taskSettings_) {
        phases.push_back({id, static_cast<RunningTaskPhase::Phase>(settings.phase), settings.definition.channels});
    }
    return phases;
}

// Before sleep every task ends with the sleep message, in task order.
void Controller::endAcquisitionTasksForSleep(const QString& message) {
    std::vector<std::string> ids;
    for (const auto& entry : taskSettings_) {
        ids.push_back(entry.first);
    }
    for (const std::string& id : ids) {
        finishAcquisitionTask(id, message, true);
    }
}

} // namespace tovrin::desktop
