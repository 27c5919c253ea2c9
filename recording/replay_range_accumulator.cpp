/*
 * Folds points and partial results into a running count, mean and sum of squared deviations, so no
 * samples are kept. Single points enter through add and summarised ranges through merge, in any
 * mix. Reading the statistics leaves the state unchanged, so more can be taken in afterwards.
 */
#include "recording/replay_range_accumulator.h"

#include "recording/replay_index.h"

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

void RangeAccumulator::add(const SeriesPoint& point) {
    if (count == 0) {
        minimum = point;
        maximum = point;
    } else if (point.value < minimum.value) {
        minimum = point;
    } else if (point.value > maximum.value) {
        maximum = point;
    }
    count += 1;
    // d is taken before the mean moves and multiplied by the deviation after it: 1 then 3 give d =
    // 2, mean 2 and m2 2 · 1 = 2.
    const double d = point.value - mean;
    mean += d / static_cast<double>(count);
    m2 = std::fma(d, point.value - mean, m2);
    overRange = overRange || point.overRange != 0;
}

void RangeAccumulator::merge(const RangeAccumulator& other) {
    if (other.count == 0) {
        return;
    }
    // Without this, the default points of an empty accumulator would compete as extremes.
    if (count == 0) {
        *this = other;
        return;
    }
    const double a = static_cast<double>(other.count);
    const double b = static_cast<double>(count);
    const double n = a + b;
    // Count 2, mean 2, m2 2 merged with the single value 8: d = 6, mean 2 + 6/3 = 4, m2 2 + 36 ·
    // 2/3 = 26.
    const double d = other.mean - mean;
    mean = std::fma(d, a / n, mean);
    m2 = m2 + std::fma(d * d, a * b / n, other.m2);
    count += other.count;
    if (other.minimum.value < minimum.value) {
        minimum = other.minimum;
    }
    if (other.maximum.value > maximum.value) {
        maximum = other.maximum;
    }
    overRange = overRange || other.overRange;
}

void RangeAccumulator::merge(const ReplayBlockEntry& entry) {
    merge(RangeAccumulator{entry.count, entry.mean, entry.m2, entry.minimum, entry.maximum, entry.overRange});
}

WindowStatistics RangeAccumulator::statistics() const {
    if (count == 0) {
        return {};
    }
    // The max keeps a negative m2 from giving NaN; hypot of mean and deviation is the root mean
    // square.
    const double deviation = std::sqrt(std::max(m2 / static_cast<double>(count), 0.0));
    return WindowStatistics{count,
                            minimum.value,
                            maximum.value,
                            mean,
                            std::hypot(mean, deviation),
                            deviation,
                            static_cast<std::uint8_t>(overRange ? 1 : 0)};
}

} // namespace tovrin::desktop
