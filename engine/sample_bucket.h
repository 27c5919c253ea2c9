#pragma once

#include "core/series_point.h"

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
    static SampleBucket startingWith(std::int64_t key, const SeriesPoint& point);

    // Folds the next point (in time order) into the bucket.
    void add(const SeriesPoint& point);

    // Folds a later bucket into this one (Chan's parallel combination of the
    // mean and M2); this bucket keeps its key and first point.
    void merge(const SampleBucket& later);
};

// The millisecond bucket key of a time in seconds, floor(t * 1000), held
// within the key's range.
std::int64_t millisecondKey(double seconds);

} // namespace tovrin
