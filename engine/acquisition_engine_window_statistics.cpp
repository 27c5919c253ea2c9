#include "engine/acquisition_engine.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tovrin {

namespace {

// Running statistics of a window, fed by whole buckets and single points.
class WindowAccumulator {
public:
    void addBucket(const SampleBucket& bucket) {
        if (bucket.count == 0) {
            return;
        }
        const double n = static_cast<double>(count_);
        const double m = static_cast<double>(bucket.count);
        const double d = bucket.mean - mean_;
        mean_ += d * m / (n + m);
        m2_ += bucket.m2 + d * d * n * m / (n + m);
        sumSquares_ += bucket.sumSquares;
        extend(bucket.minPoint.value, bucket.maxPoint.value);
        alarm_ = alarm_ || bucket.alarm;
        count_ += bucket.count;
    }

    void addPoint(const SeriesPoint& point) {
        const double v = point.value;
        ++count_;
        const double oldMean = mean_;
        mean_ += (v - oldMean) / static_cast<double>(count_);
        m2_ += (v - oldMean) * (v - mean_);
        sumSquares_ += v * v;
        extend(v, v);
        alarm_ = alarm_ || point.overRange != 0;
    }

    WindowStatistics result() const {
        WindowStatistics statistics;
        if (count_ == 0) {
            return statistics;
        }
        const double n = static_cast<double>(count_);
        statistics.count = count_;
        statistics.minimum = minimum_;
        statistics.maximum = maximum_;
        statistics.mean = mean_;
        statistics.rms = std::sqrt(std::max(sumSquares_ / n, 0.0));
        statistics.standardDeviation = std::sqrt(std::max(m2_ / n, 0.0));
        statistics.flags = alarm_ ? 1 : 0;
        return statistics;
    }

private:
    void extend(double low, double high) {
        if (!hasExtremes_) {
            minimum_ = low;
            maximum_ = high;
        } else {
            minimum_ = std::min(minimum_, low);
            maximum_ = std::max(maximum_, high);
        }
        hasExtremes_ = true;
    }

    std::uint64_t count_ = 0;
    double mean_ = 0.0;
    double m2_ = 0.0;
    double sumSquares_ = 0.0;
    double minimum_ = 0.0;
    double maximum_ = 0.0;
    bool hasExtremes_ = false;
    bool alarm_ = false;
};

} // namespace

WindowStatistics AcquisitionEngine::windowStatistics(const std::string& channelId, double seconds) const {
    if (!std::isfinite(seconds) || seconds < 0.1 || seconds > 60.0) {
        throw std::invalid_argument("Numeric statistics window must be between 0.1 and 60 seconds");
    }
    const std::lock_guard lock(mutex_);
    const auto found = liveStates_.find(channelId);
    if (found == liveStates_.end() || found->second.history.empty()) {
        return {};
    }
    const ChannelLiveState& live = found->second;
    const auto& history = live.history;
    const auto& buckets = live.fineBuckets;
    // Measured back from the channel's newest sample, not from the clock.
    const double start = history.back().time - seconds;
    const std::int64_t startKey = millisecondKey(start);
    auto bucket = std::lower_bound(buckets.begin(), buckets.end(), startKey,
                                   [](const SampleBucket& b, std::int64_t key) { return b.key < key; });
    WindowAccumulator window;
    for (; bucket != buckets.end(); ++bucket) {
        if (bucket->firstPoint.time >= start) {
            window.addBucket(*bucket);
            continue;
        }
        if (bucket->lastPoint.time < start) {
            continue;
        }
        // The bucket straddles the window's start: its points inside count one by one.
        auto point = std::lower_bound(history.begin(), history.end(), start,
                                      [](const SeriesPoint& p, double t) { return p.time < t; });
        for (; point != history.end() && point->time <= bucket->lastPoint.time; ++point) {
            window.addPoint(*point);
        }
    }
    return window.result();
}

} // namespace tovrin
