#pragma once

// A stand-alone calibration table bound to the input conditions and the
// sensor it was measured with; evaluating it under other conditions fails.

#include "core/data_source.h"
#include "core/device_records.h"

#include <string>

namespace tovrin {

class CalibrationTable {
public:
    // invalid_argument "Calibration needs points and a sensor identity",
    // "Invalid sample rate" or "Invalid calibration points".
    CalibrationTable(CalibrationPoints points, InputConfiguration conditions, std::string sensorIdentity);

    // The value at input x, interpolated linearly between the points.
    // runtime_error "Calibration conditions are stale" under other conditions
    // or for another sensor; out_of_range "Outside calibrated range" outside
    // the first and last inputs.
    double evaluate(const InputConfiguration& conditions, const std::string& sensorIdentity, double x) const;

    const CalibrationPoints& points() const { return points_; }
    const InputConfiguration& conditions() const { return conditions_; }
    const std::string& sensorIdentity() const { return sensorIdentity_; }

private:
    CalibrationPoints points_; // inputs strictly increasing
    InputConfiguration conditions_;
    std::string sensorIdentity_;
};

} // namespace tovrin
