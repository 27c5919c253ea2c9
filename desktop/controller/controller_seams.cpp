// Where features built on top of the controller core join in: connected-
// device details, multipoint calibration, sensor nameplates and stored
// calibration, instrument connection, the port monitor, TEDS, acquisition
// tasks, replay and sleep handling. Until a feature fills its seam, the seam
// does what the controller core needs of it and nothing more.

#include "desktop/controller/controller.h"

namespace tovrin::desktop {


// After a TEDS nameplate was applied: the selected channel's saved loading
// calibration is enabled again when it may be, silently.
void Controller::enableSavedCalibrationAgain() {}

// Acquisition tasks.
bool Controller::taskRunning() const {
    return false;
}

void Controller::stopAllAcquisitionTasks() {}

// Stops the tasks, the engine and their writers before the controller goes.
void Controller::shutDownTasks() {
    taskAssertion_.release();
}

void Controller::tickAcquisitionTasks() {}

// What zeroing and the sleep handling need of the acquisition tasks: each
// running task's phase and channels, the metadata of their next files after a
// scale change, and ending every task before sleep with the given message.
std::vector<RunningTaskPhase> Controller::runningTaskPhases() const {
    return {};
}

void Controller::refreshTaskMetadata(const std::string& excludedTaskId) {
    Q_UNUSED(excludedTaskId);
    loadChannelSettings();
    emit channelsChanged();
}

void Controller::endAcquisitionTasksForSleep(const QString& message) {
    Q_UNUSED(message);
    stopAllAcquisitionTasks();
}

} // namespace tovrin::desktop
