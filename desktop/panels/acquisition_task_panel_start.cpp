// Starting and stopping tasks: the current one, or every task that does not
// run. The controller explains a refused start through its message signal
// during the call; the panel keeps that text with the task that failed.

#include "desktop/panels/acquisition_task_panel.h"

#include "desktop/controller/controller.h"
#include "desktop/controller/settings_keys.h"
#include "desktop/panels/acquisition_task_panel_options.h"

#include <algorithm>
#include <optional>

namespace tovrin::desktop {

bool AcquisitionTaskPanel::startWithCapture(const AcquisitionTaskDefinition& definition) {
    startInProgress_ = true;
    const bool started = controller_->startAcquisitionTask(definition);
    startInProgress_ = false;
    if (started) {
        // Only a folder a task could start with is remembered.
        applicationSettings().setValue(kOutputDirectoryKey.toString(), definition.outputDirectory);
    }
    return started;
}

bool AcquisitionTaskPanel::everyTaskRunning() const {
    return std::all_of(entries_.begin(), entries_.end(),
                       [this](const AcquisitionTaskEntry& entry) { return isTaskRunning(entry.taskId); });
}

void AcquisitionTaskPanel::startCurrentTask() {
    if (entries_.empty()) {
        return;
    }
    refreshDefaultStart();
    storeTaskEntry();
    const AcquisitionTaskDefinition definition = taskDefinitionFromUi();
    const auto current = static_cast<std::size_t>(current_);
    entries_[current].lastStartMessage.clear();
    startMessage_.clear();
    if (startWithCapture(definition)) {
        startMessage_.clear();
        entries_[current].lastStartMessage.clear();
        refreshTaskControls();
        if (entries_.size() == 1 || everyTaskRunning()) {
            emit taskStarted();
        }
        return;
    }
    entries_[current].lastStartMessage = startMessage_;
    refreshTaskControls();
}

void AcquisitionTaskPanel::stopCurrentTask() {
    if (!entries_.empty()) {
        controller_->stopAcquisitionTask(entries_[static_cast<std::size_t>(current_)].taskId);
    }
}

void AcquisitionTaskPanel::startAllTasks() {
    if (entries_.empty()) {
        return;
    }
    refreshDefaultStart();
    storeTaskEntry();
    std::optional<std::size_t> firstFailure;
    bool anyStarted = false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (isTaskRunning(entries_[i].taskId)) {
            continue;
        }
        const AcquisitionTaskDefinition definition = taskDefinitionFromEntry(entries_[i]);
        entries_[i].lastStartMessage.clear();
        startMessage_.clear();
        if (startWithCapture(definition)) {
            entries_[i].lastStartMessage.clear();
            anyStarted = true;
        } else {
            entries_[i].lastStartMessage = startMessage_;
            if (!firstFailure) {
                firstFailure = i;
            }
        }
    }
    if (firstFailure && static_cast<int>(*firstFailure) == current_) {
        startMessage_ = entries_[*firstFailure].lastStartMessage;
    } else if (firstFailure) {
        // The panel's start message holds the last task's text by now; the
        // current task keeps its own.
        startMessage_ = entries_[static_cast<std::size_t>(current_)].lastStartMessage;
        storeTaskEntry();
        current_ = static_cast<int>(*firstFailure);
        showTaskEntry();
    } else {
        startMessage_.clear();
    }
    refreshTaskControls();
    if (!firstFailure && anyStarted && everyTaskRunning()) {
        emit taskStarted();
    }
}

} // namespace tovrin::desktop
