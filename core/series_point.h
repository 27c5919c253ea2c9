#pragma once

#include <cstdint>

namespace tovrin {

// One point of a display series: what the envelope reduction keeps and the
// replay archive returns.
struct SeriesPoint {
    double time = 0.0;          // seconds
    double value = 0.0;         // engineering value
    std::uint8_t gap = 0;       // 1: samples before this point are missing, so a plot breaks its line
    std::uint8_t overRange = 0; // 1: the point is over range
};

// Statistics of one channel over a time window (population standard deviation).
struct WindowStatistics {
    std::uint64_t count = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    double mean = 0.0;
    double rms = 0.0;
    double standardDeviation = 0.0;
    std::uint8_t flags = 0;
};

} // namespace tovrin
