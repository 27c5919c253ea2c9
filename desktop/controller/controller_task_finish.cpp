// Acquisition tasks: the user's stop, how a task ends, and the shutdown of
// every task with the controller.

#include "desktop/controller/controller.h"
#include "desktop/controller/zeroing_rules.h"

#include "core/translation.h"
#include "desktop/controller/task_end_texts.h"

#include <QFile>
#include <QJsonObject>

#include <algorithm>

namespace tovrin::desktop {

namespace {

const TaskStatus* engineStatusIn(const AcquisitionSnapshot& snapshot, const std::string& taskId) {
    const auto found = snapshot.taskStatuses.find(taskId);
    return found == snapshot.taskStatuses.end() ? nullptr : &found->second;
}

// The files a task left once it ends: a trigger task's engine counts them
// all; the file of a timed recording stopped by the user counts with the
// earlier rounds once the engine has closed it. A file the end cut short
// stays in the folder and counts, marked incomplete. Without the engine's
// status the counts stay.
void countFilesAtEnd(TaskRuntimeStatus& status, TaskPhase phase, bool stop, const TaskStatus* engine) {
    if (engine == nullptr) {
        return;
    }
    if (phase == TaskPhase::TriggeredRecording) {
        status.finishedFiles = engine->finishedFiles;
        status.missedTriggers = engine->missedTriggers;
    } else if (stop && phase == TaskPhase::TimedRecording) {
        status.finishedFiles += engine->finishedFiles;
    }
    status.incompleteFiles = engine->incompleteFile.empty() ? 0 : 1;
}

} // namespace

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
    const TaskStatus* polled = engineStatusIn(snapshot_, taskId);
    const TaskStatus engine = polled ? *polled : TaskStatus{};
    countFilesAtEnd(status, phase, stop, polled);
    const QString shownMessage = withIncompleteFileNote(endMessage, engine);
    engine_->removeTask(taskId);
    taskSettings_.erase(taskId);
    status.running = false;
    status.mode.reset();
    status.statusText = shownMessage;
    status.taskCount = 0;
    const TaskRuntimeStatus files = status;

    if (!hasOtherActiveTask(taskId)) {
        engine_->stop();
    }
    if (taskSettings_.empty()) {
        taskTimer_.stop();
        taskAssertion_.release();
    }
    updateTaskSummary();
    refreshAcquisition();
    logTaskEnded(taskId, shownMessage, files, engine);
    emit updated();
    emit message(shownMessage);
}

void Controller::logTaskEnded(const std::string& taskId, const QString& endMessage, const TaskRuntimeStatus& files,
                              const TaskStatus& engine) {
    QJsonObject fields{{QStringLiteral("taskId"), QString::fromStdString(taskId)},
                       {QStringLiteral("message"), endMessage},
                       {QStringLiteral("files"), QString::number(files.finishedFiles + files.incompleteFiles)}};
    if (!engine.incompleteFile.empty()) {
        fields.insert(QStringLiteral("incompleteFile"), QFile::decodeName(QByteArray::fromStdString(engine.incompleteFile)));
    }
    if (files.missedTriggers != 0) {
        fields.insert(QStringLiteral("missedTriggers"), QString::number(files.missedTriggers));
    }
    logSessionEvent("acquisition_task_ended", fields);
}

// Before the controller goes: the tick, the tasks and the engine stop, the
// writers close their files, and the task lock is let go.
// The log records how each task ended and which file it left incomplete; the
// window is going, so nothing is told to it.
void Controller::shutDownTasks() {
    if (!taskSettings_.empty()) {
        taskTimer_.stop();
        engine_->stopAllTasks();
        engine_->stop();
        engine_->waitForWriters();
        const AcquisitionSnapshot ended = pollEngine();
        for (const auto& [id, settings] : taskSettings_) {
            const TaskStatus* found = engineStatusIn(ended, id);
            const TaskStatus engine = found ? *found : TaskStatus{};
            TaskRuntimeStatus files = taskStatuses_[id];
            countFilesAtEnd(files, settings.phase, true, found);
            logTaskEnded(id, withIncompleteFileNote(desktop::tr("采集任务已停止。"), engine), files, engine);
        }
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
