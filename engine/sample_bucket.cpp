#include "engine/sample_bucket.h"


namespace tovrin {

void SampleBucket::merge(const SampleBucket& later) {
    const double share = static_cast<double>(later.count) / static_cast<double>(count + later.count);
    const double d = later.mean - mean;
    mean += d * share;
    m2 += later.m2 + d * d * static_cast<double>(count) * share;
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

} // namespace tovrin
