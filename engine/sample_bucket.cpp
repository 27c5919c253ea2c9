#include "engine/sample_bucket.h"

#include <cmath>
#include <limits>

namespace tovrin {

SampleBucket SampleBucket::startingWith(std::int64_t key, const SeriesPoint& point) {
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

void SampleBucket::add(const SeriesPoint& point) {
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

void SampleBucket::merge(const SampleBucket& later) {
    const double total = static_cast<double>(count + later.count);
    const double d = later.mean - mean;
    mean += d * static_cast<double>(later.count) / total;
    m2 += later.m2 + d * d * static_cast<double>(count) * static_cast<double>(later.count) / total;
    if (later.minPoint.value < minPoint.value) {
        minPoint = later.minPoint;
    }
    if (later.maxPoint.value > maxPoint.value) {
        maxPoint = later.maxPoint;
    }
    lastPoint = later.lastPoint;
    gap = gap || later.gap;
    alarm = alarm || later.alarm;
    sum += later.sum;
    sumSquares += later.sumSquares;
    count += later.count;
}

std::int64_t millisecondKey(double seconds) {
    const double key = std::floor(seconds * 1000.0);
    // Sample times are checked finite and not negative; a time so far out
    // that its key does not fit only lands in the last bucket.
    constexpr double limit = 9.0e18;
    if (!(key < limit)) {
        return static_cast<std::int64_t>(limit);
    }
    if (key < -limit) {
        return -static_cast<std::int64_t>(limit);
    }
    return static_cast<std::int64_t>(key);
}

} // namespace tovrin
