// Where features built on top of the controller core join in: connected-
// device details, multipoint calibration, sensor nameplates and stored
// calibration, instrument connection, the port monitor, TEDS, acquisition
// tasks, replay and sleep handling. Until a feature fills its seam, the seam
// does what the controller core needs of it and nothing more.

#include "desktop/controller/controller.h"

namespace tovrin::desktop {

// The selected device's calibration-point limit and raw-code basis, from the
// connected-device record of the channel's device.
void Controller::copySelectedDeviceDetails(const ChannelDescriptor& channel) {
    Q_UNUSED(channel);
}


// Instrument connection: the endpoints left when returning to the simulator,
// and the connection, port, TEDS and saved-calibration state a device switch
// resets.
void Controller::forgetConnectedDevices() {}

void Controller::clearDeviceConnectionState() {}

void Controller::checkDevicePorts() {}

void Controller::pollTedsHotplug() {}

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

// Sleep and wake.
void Controller::onSystemWillSleep() {}

void Controller::onSystemDidWake() {}

void Controller::retryWakeReconnect() {}

} // namespace tovrin::desktop
