#pragma once

// What the controller knows about the selected channel's stored calibration
// curve: the curve itself and whether it may become the channel's scale, with
// the text the calibration panel shows about it.

#include "core/device_records.h"

#include <QString>

#include <optional>

namespace tovrin::desktop {

struct SavedCalibrationView {
    // (abscissa, value): a raw code, input microvolts or input volts against
    // a load or amplitude.
    CalibrationPoints points;
    QString unit;    // a unit symbol, or one of the "unit not confirmed" texts
    QString message; // the curve's state, shown to the user
    bool canEnable = false;
    QString revision;
    bool voltageInput = false; // the abscissa is the voltage companion's microvolts
    std::optional<double> range;
    std::optional<double> referenceFrequencyHz; // IEPE curves
};

} // namespace tovrin::desktop
