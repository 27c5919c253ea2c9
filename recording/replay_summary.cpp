#include "recording/replay_summary.h"

#include <cmath>
#include <cstdint>

namespace tovrin::desktop {

std::optional<ElectricalTableConversion::Value> electricalVoltageOf(double code,
                                                                    const ElectricalTableConversion& table) {
    // A summary from a damaged file may hold anything; only exact 24-bit codes convert.
    if (!(code >= -8388608.0 && code <= 8388607.0) || code != static_cast<double>(static_cast<std::int32_t>(code))) {
        return std::nullopt;
    }
    return table.convert(static_cast<std::int32_t>(code));
}

bool hasMonotoneValues(const std::vector<ScalePoint>& points) {
    bool rises = false;
    bool falls = false;
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (std::isnan(points[i].second) || std::isnan(points[i - 1].second)) {
            return false; // no order at all: such a table is read block by block
        }
        rises = rises || points[i].second > points[i - 1].second;
        falls = falls || points[i].second < points[i - 1].second;
    }
    return !(rises && falls);
}

} // namespace tovrin::desktop
