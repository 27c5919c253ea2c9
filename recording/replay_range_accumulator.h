#pragma once

// Running statistics of a time range of one channel, built from single
// points and from whole block entries whose statistics are exact, so that
// fully covered entries cost no file access.

#include "core/series_point.h"

#include <cstdint>

namespace tovrin::desktop {

struct ReplayBlockEntry;

struct RangeAccumulator {
    std::uint64_t count = 0;
    double mean = 0.0;
    double m2 = 0.0; // sum of squared deviations from the mean
    SeriesPoint minimum;
    SeriesPoint maximum;
    bool overRange = false;

    void add(const SeriesPoint& point);
    void merge(const RangeAccumulator& other);
    // An entry whose statistics are exact, taken in whole.
    void merge(const ReplayBlockEntry& entry);

    // All zero when nothing was taken in; population standard deviation;
    // flags 1 when a point taken in is over range.
    WindowStatistics statistics() const;
};

} // namespace tovrin::desktop
