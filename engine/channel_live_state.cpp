#include "engine/channel_live_state.h"

#include "core/sample_flags.h"

#include <algorithm>
#include <cmath>

namespace tovrin {

void ChannelLiveState::recordSample(double time, double value, double raw, bool gap, bool alarm, std::uint64_t index,
                                    std::uint32_t blockFlags) {
    lastRaw = raw;
    if (alarm || (blockFlags & (SampleFlags::deviceInvalid | SampleFlags::invalidValue)) != 0) {
        inCleanRun = false;
    } else if (gap || !inCleanRun) {
        cleanRunStart = index;
        inCleanRun = true;
    }
    rangeAlarmSeen = rangeAlarmSeen || alarm;
    pendingGap = false;
    if (!history.empty() && !gap) {
        interval = time - history.back().time;
    }
    const SeriesPoint point{time, value, static_cast<std::uint8_t>(gap ? 1 : 0),
                            static_cast<std::uint8_t>(alarm ? 1 : 0)};
    history.push_back(point);
    if (!hasExtremes) {
        minimum = value;
        maximum = value;
        hasExtremes = true;
    } else {
        minimum = std::min(minimum, value);
        maximum = std::max(maximum, value);
    }
    addToWindow(point);
    addToBuckets(point);
    expireWindow(time);
    while (!history.empty() && time - kHistorySeconds > history.front().time) {
        history.pop_front();
    }
    const std::int64_t oldestKept = millisecondKey(time - kHistorySeconds - std::max(4.0 * interval, 1.0));
    while (!fineBuckets.empty() && fineBuckets.front().key < oldestKept) {
        fineBuckets.pop_front();
    }
}

void ChannelLiveState::addToWindow(const SeriesPoint& point) {
    const double v = point.value;
    ++windowCount;
    const double oldMean = windowMean;
    windowMean += (v - oldMean) / static_cast<double>(windowCount);
    windowM2 += (v - oldMean) * (v - windowMean);
    windowSum += v;
    windowSumSquares += v * v;
    while (!windowMinima.empty() && windowMinima.back().value >= v) {
        windowMinima.pop_back();
    }
    windowMinima.push_back(point);
    while (!windowMaxima.empty() && windowMaxima.back().value <= v) {
        windowMaxima.pop_back();
    }
    windowMaxima.push_back(point);
}

void ChannelLiveState::expireWindow(double now) {
    while (windowCount > 0) {
        const SeriesPoint& oldest = history[history.size() - windowCount];
        if (!(now - kWindowSeconds > oldest.time)) {
            break;
        }
        const double x = oldest.value;
        if (windowCount == 1) {
            windowMean = 0.0;
            windowM2 = 0.0;
        } else {
            const double oldMean = windowMean;
            windowMean = oldMean + (oldMean - x) / static_cast<double>(windowCount - 1);
            windowM2 = std::max(windowM2 - (x - oldMean) * (x - windowMean), 0.0);
        }
        --windowCount;
        windowSum -= x;
        windowSumSquares -= x * x;
        if (!windowMinima.empty() && windowMinima.front().time == oldest.time) {
            windowMinima.pop_front();
        }
        if (!windowMaxima.empty() && windowMaxima.front().time == oldest.time) {
            windowMaxima.pop_front();
        }
    }
}

void ChannelLiveState::addToBuckets(const SeriesPoint& point) {
    const std::int64_t key = millisecondKey(point.time);
    if (!fineBuckets.empty() && fineBuckets.back().key == key) {
        fineBuckets.back().add(point);
        return;
    }
    if (!fineBuckets.empty()) {
        closeIntoCoarse(fineBuckets.back());
    }
    fineBuckets.push_back(SampleBucket::startingWith(key, point));
}

void ChannelLiveState::closeIntoCoarse(const SampleBucket& bucket) {
    if (coarseBuckets.empty() || coarseBuckets.back().key / coarseBucketMs != bucket.key / coarseBucketMs) {
        coarseBuckets.push_back(bucket);
    } else {
        coarseBuckets.back().merge(bucket);
    }
    while (coarseBuckets.size() > kMaxCoarseBuckets) {
        halveCoarseResolution();
    }
}

// Doubles the coarse width, merging neighbours in place: the merged list is
// never longer than the part already read, and the storage is kept for the
// buckets still to come.
void ChannelLiveState::halveCoarseResolution() {
    coarseBucketMs *= 2;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < coarseBuckets.size(); ++i) {
        if (kept > 0 && coarseBuckets[kept - 1].key / coarseBucketMs == coarseBuckets[i].key / coarseBucketMs) {
            coarseBuckets[kept - 1].merge(coarseBuckets[i]);
        } else {
            coarseBuckets[kept++] = coarseBuckets[i];
        }
    }
    coarseBuckets.resize(kept);
}

void ChannelLiveState::resetStatistics() {
    history.clear();
    windowMinima.clear();
    windowMaxima.clear();
    fineBuckets.clear();
    coarseBuckets.clear();
    coarseBucketMs = 1;
    windowCount = 0;
    windowSum = 0.0;
    windowSumSquares = 0.0;
    minimum = 0.0;
    maximum = 0.0;
    windowMean = 0.0;
    windowM2 = 0.0;
    hasExtremes = false;
    rangeAlarmSeen = false;
    inCleanRun = false;
}

} // namespace tovrin
