#pragma once

// The heart of --verify-sensor-settings: the selected channel's sensor
// settings, as the instrument stores them, written back unchanged and read
// back. A TEDS sensor read at connection stands in for them on the channel,
// so its values are set aside first.

#include <QString>

namespace tovrin::desktop {

class Controller;

struct SensorSettingsWriteBack {
    bool passed = false;
    bool serialPreserved = false;
    QString shortfall; // why it did not pass; empty when it passed
};

SensorSettingsWriteBack writeBackSensorSettings(Controller& controller);

} // namespace tovrin::desktop
