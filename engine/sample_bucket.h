#pragma once

#include "core/series_point.h"

#include <cmath>
#include <cstdint>

namespace tovrin {

// The aggregate of the points of one time bucket: its extremes, first and
// last point, and running statistics that combine exactly when buckets merge.
struct SampleBucket {
    std::int64_t key = 0;  // floor(time * 1000) of a millisecond bucket; a merge keeps the first key
    SeriesPoint minPoint;  // smallest value; the earlier point on equal values
    SeriesPoint maxPoint;  // largest value; the earlier point on equal values
    SeriesPoint firstPoint;
    SeriesPoint lastPoint;
    bool gap = false;      // some point starts a new line
    double sum = 0.0;
    double sumSquares = 0.0;
    std::uint64_t count = 0;
    double mean = 0.0;     // Welford
    double m2 = 0.0;       // sum of squared deviations from the mean
    bool alarm = false;    // some point raised the range alarm

    // A bucket holding just this point.
    static SampleBucket startingWith(std::int64_t key, const SeriesPoint& point) {
        SampleBucket bucket;
        bucket.key = key;
        bucket.minPoint = point;
        bucket.maxPoint = point;
        bucket.firstPoint = point;
        bucket.lastPoint = point;
        bucket.gap = point.gap != 0;
        bucket.sum = point.value;
        bucket.sumSquares = point.value * point.value;
        bucket.count = 1;
        bucket.mean = point.value;
        bucket.m2 = 0.0;
        bucket.alarm = point.overRange != 0;
        return bucket;
    }

    // Folds the next point (in time order) into the bucket. Inline: it runs
    // for every sample of every channel.
    void add(const SeriesPoint& point) {
        const double v = point.value;
        if (v < minPoint.value) {
            minPoint = point;
        }
        if (v > maxPoint.value) {
            maxPoint = point;
        }
        sum += v;
        sumSquares += v * v;
        ++count;
        const double oldMean = mean;
        mean += (v - oldMean) / static_cast<double>(count);
        m2 += (v - oldMean) * (v - mean);
        gap = gap || point.gap != 0;
        alarm = alarm || point.overRange != 0;
        lastPoint = point;
    }

    // Folds a later bucket into this one (Chan's parallel combination of the
    // mean and M2); this bucket keeps its key and first point.
    void merge(const SampleBucket& later);
    // The statistics part of merge, for a later stretch given by its
    // statistics alone.
    void mergeStatistics(std::uint64_t laterCount, double laterMean, double laterM2, double laterSum,
                         double laterSumSquares);
};

// The millisecond bucket key of a time in seconds, floor(t * 1000), held
// within the key's range. Sample times are checked finite and not negative,
// so only a time too far out for the key needs care: it lands in the last
// bucket.
inline std::int64_t millisecondKey(double seconds) {
    constexpr double limit = 9.0e18;
    const double scaled = seconds * 1000.0;
    if (scaled >= 0.0) {
        return scaled < limit ? static_cast<std::int64_t>(scaled) : static_cast<std::int64_t>(limit);
    }
    const double key = std::floor(scaled);
    return key > -limit ? static_cast<std::int64_t>(key) : -static_cast<std::int64_t>(limit);
}

} // namespace tovrin
