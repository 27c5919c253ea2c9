// Reaches the controller's stored-calibration state, which the interface
// reaches only through the calibration operations.
#pragma once

#include "desktop/controller/controller.h"

namespace tovrin::desktop {

// Holds no state: each function acts directly on the controller it is given.
struct StoredCalibrationProbe {
    static bool applyStoredCalibration(Controller& c, bool force) { return c.applyStoredCalibration(force); }
    static void restoreVoltageSensorNameplate(Controller& c, const ChannelDescriptor& channel) {
        c.restoreVoltageSensorNameplate(channel);
    }
    static void restoreSimulatedBridgeNameplate(Controller& c, const ChannelDescriptor& channel) {
        c.restoreSimulatedBridgeNameplate(channel);
    }
    // Replaces the field itself, so no controller method runs in response.
    static void setSavedCalibrationView(Controller& c, SavedCalibrationView view) { c.savedCalibration_ = std::move(view); }
    // Makes the controller take its channels for real devices' without connecting one; the basis
    // is set along with the flag.
    static void setRealDevices(Controller& c, const QString& rawCodeBasis) {
        c.realDevices_ = true;
        c.rawCodeBasis_ = rawCodeBasis;
    }
    // The id is not checked against the controller's channels.
    static void setSelected(Controller& c, const std::string& id) { c.selectedChannelId_ = id; }
};

} // namespace tovrin::desktop
