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

// The multipoint calibration loaded for the selected channel.
void Controller::clearLoadedMultipoint() {}

// Sensor nameplates kept in the calibration archive for simulated sensors.
void Controller::restoreSimulatedBridgeNameplate(const ChannelDescriptor& channel) {
    Q_UNUSED(channel);
}

void Controller::restoreVoltageSensorNameplate(const ChannelDescriptor& channel) {
    Q_UNUSED(channel);
}

// The stored bridge calibration of the selected channel.
void Controller::applyStoredCalibration(bool force) {
    Q_UNUSED(force);
}

// What the controller knows of the selected channel's stored curve.
void Controller::dropSavedCalibrationView() {}

// Instrument connection: the endpoints left when returning to the simulator,
// and the connection, port, TEDS and saved-calibration state a device switch
// resets.
void Controller::forgetConnectedDevices() {}

void Controller::clearDeviceConnectionState() {}

void Controller::checkDevicePorts() {}

void Controller::pollTedsHotplug() {}

// The port monitor's "an instrument is missing" flag, which refuses and ends
// acquisition tasks on instruments.
bool Controller::instrumentPortMissing() const {
    return false;
}

// Sleep and wake.
void Controller::onSystemWillSleep() {}

void Controller::onSystemDidWake() {}

void Controller::retryWakeReconnect() {}

} // namespace tovrin::desktop
