/*
 * Combines the aggregates of an earlier and a later stretch without revisiting their samples;
 * merge settles points and flags and leaves the numbers to mergeStatistics.
 */
#include "engine/sample_bucket.h"


namespace tovrin {

void SampleBucket::mergeStatistics(std::uint64_t laterCount, double laterMean, double laterM2, double laterSum,
                                   double laterSumSquares) {
    const double share = static_cast<double>(laterCount) / static_cast<double>(count + laterCount);
    const double d = laterMean - mean;
    mean += d * share;
    // Needs the count from before the merge, so count grows last: 2 samples of mean 1 and 2 of
    // mean 3 add 4 * 2 * 0.5 = 4.
    m2 += laterM2 + d * d * static_cast<double>(count) * share;
    sum += laterSum;
    sumSquares += laterSumSquares;
    count += laterCount;
}

void SampleBucket::merge(const SampleBucket& later) {
    mergeStatistics(later.count, later.mean, later.m2, later.sum, later.sumSquares);
    // Strict, so a tie keeps the earlier point.
    if (later.minPoint.value < minPoint.value) {
        minPoint = later.minPoint;
    }
    if (later.maxPoint.value > maxPoint.value) {
        maxPoint = later.maxPoint;
    }
    lastPoint = later.lastPoint;
    gap = gap || later.gap;
    alarm = alarm || later.alarm;
}

} // namespace tovrin
