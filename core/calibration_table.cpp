/*
 * Interpolates linearly in a table of points that is bound to one set of input conditions and one
 * sensor. The constructor refuses any table that would break the lookup, so evaluate can rely on
 * at least two finite points with strictly increasing inputs.
 */
#include "core/calibration_table.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace tovrin {

CalibrationTable::CalibrationTable(CalibrationPoints points, InputConfiguration conditions,
                                   std::string sensorIdentity)
    : points_(std::move(points)), conditions_(conditions), sensorIdentity_(std::move(sensorIdentity)) {
    if (points_.size() < 2 || sensorIdentity_.empty()) {
        throw std::invalid_argument("Calibration needs points and a sensor identity");
    }
    sampleRateHz(conditions_.rate); // refuses a rate with a zero part
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const auto& [input, value] = points_[i];
        // Equal inputs are refused too, because evaluate divides by the difference of two
        // neighbouring inputs.
        if (!std::isfinite(input) || !std::isfinite(value) || (i > 0 && !(input > points_[i - 1].first))) {
            throw std::invalid_argument("Invalid calibration points");
        }
    }
}

double CalibrationTable::evaluate(const InputConfiguration& conditions, const std::string& sensorIdentity,
                                  double x) const {
    if (!sameSampleRate(conditions.rate, conditions_.rate) || conditions.gain != conditions_.gain ||
        conditions.sixWire != conditions_.sixWire || sensorIdentity != sensorIdentity_) {
        throw std::runtime_error("Calibration conditions are stale");
    }
    if (!std::isfinite(x) || x < points_.front().first || x > points_.back().first) {
        throw std::out_of_range("Outside calibrated range");
    }
    // The range test above ensures that a point with an input of at least x exists. With points
    // (0, 0) and (10, 5), x = 4 finds (10, 5) and gives 0 + 4 * 5 / 10 = 2.
    const auto upper = std::lower_bound(points_.begin(), points_.end(), x,
                                        [](const CalibrationPoint& point, double input) { return point.first < input; });
    // Only x equal to the first input lands here, and there is no earlier point to interpolate
    // from.
    if (upper == points_.begin()) {
        return upper->second;
    }
    const auto& [x1, y1] = *upper;
    const auto& [x0, y0] = *(upper - 1);
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

} // namespace tovrin
