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

// The files a task saved once it ends: a trigger task's engine counts them
// all; the file of a timed recording stopped by the user counts with the
// earlier rounds once the engine has closed it. Without the engine's
// status the count stays.
std::uint64_t filesAtEnd(TaskPhase phase, bool stop, std::uint64_t counted, const TaskStatus* engine) {
    if (engine == nullptr) {
        return counted;
    }
    if (phase == TaskPhase::TriggeredRecording) {
        return engine->finishedFiles;
    }
    return stop && phase == TaskPhase::TimedRecording ? counted + engine->finishedFiles : counted;
}

// A file cut by the end is named wherever the end is told.
QString withIncompleteFile(const QString& endMessage, const TaskStatus& engine) {
    const QString note = incompleteFileNote(engine);
    return note.isEmpty() ? endMessage : endMessage + QLatin1Char(' ') + note;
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
    status.finishedFiles = filesAtEnd(phase, stop, status.finishedFiles, polled);
    const QString shownMessage = withIncompleteFile(endMessage, engine);
    engine_->removeTask(taskId);
    taskSettings_.erase(taskId);
    status.running = false;
    status.mode.reset();
    status.statusText = shownMessage;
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
    logTaskEnded(taskId, shownMessage, files, engine);
    emit updated();
    emit message(shownMessage);
}

void Controller::logTaskEnded(const std::string& taskId, const QString& endMessage, std::uint64_t files,
                              const TaskStatus& engine) {
    QJsonObject fields{{QStringLiteral("taskId"), QString::fromStdString(taskId)},
                       {QStringLiteral("message"), endMessage},
                       {QStringLiteral("files"), QString::number(files)}};
    if (!engine.incompleteFile.empty()) {
        fields.insert(QStringLiteral("incompleteFile"), QFile::decodeName(QByteArray::fromStdString(engine.incompleteFile)));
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
            logTaskEnded(id, withIncompleteFile(desktop::tr("采集任务已停止。"), engine),
                         filesAtEnd(settings.phase, true, taskStatuses_[id].finishedFiles, found), engine);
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
