#include "engine/display_series.h"

#include "core/envelope.h"

#include <algorithm>
#include <cmath>

namespace tovrin {

namespace {

// Statistics curves use about this many buckets per window.
constexpr double kStatisticsBucketsPerWindow = 798.0;
constexpr double kWholeHistoryReachSeconds = 60.0;

// A window of 0 stands for the whole history, which the start rule treats
// as a minute.
double reachOf(double windowSeconds) {
    return windowSeconds == 0.0 ? kWholeHistoryReachSeconds : windowSeconds;
}

double statisticOf(const SampleBucket& bucket, DisplayMode mode) {
    const double count = static_cast<double>(bucket.count);
    switch (mode) {
    case DisplayMode::Mean:
        return bucket.sum / count;
    case DisplayMode::Rms:
        return std::sqrt(std::max(bucket.sumSquares / count, 0.0));
    case DisplayMode::Maximum:
        return bucket.maxPoint.value;
    case DisplayMode::Minimum:
    default:
        return bucket.minPoint.value;
    }
}

// Calls visit for every source bucket: from the fine bucket at firstFine to
// the newest one, or, for the whole history, every coarse bucket followed by
// the newest (still open) fine bucket.
template <typename Visit>
void forEachSourceBucket(const ChannelLiveState& live, std::size_t firstFine, bool wholeHistory, Visit&& visit) {
    if (wholeHistory) {
        for (const SampleBucket& bucket : live.coarseBuckets) {
            visit(bucket);
        }
        if (!live.fineBuckets.empty()) {
            visit(live.fineBuckets.back());
        }
        return;
    }
    for (std::size_t i = firstFine; i < live.fineBuckets.size(); ++i) {
        visit(live.fineBuckets[i]);
    }
}

// Position of the first fine bucket whose key is at least key.
std::size_t firstFineAtOrAfter(const ChannelLiveState& live, std::int64_t key) {
    const auto found = std::lower_bound(live.fineBuckets.begin(), live.fineBuckets.end(), key,
                                        [](const SampleBucket& bucket, std::int64_t k) { return bucket.key < k; });
    return static_cast<std::size_t>(found - live.fineBuckets.begin());
}

} // namespace

double seriesWindowStart(double newestTime, double windowSeconds, double spacing, DisplayMode mode,
                         double statisticsIntervalSeconds, std::optional<double> runSeconds) {
    const double reach = reachOf(windowSeconds);
    const double curveBucket = mode != DisplayMode::Envelope ? statisticsIntervalSeconds : 0.0;
    double start = newestTime - reach - std::max(2.0 * std::max(spacing, curveBucket), 0.1);
    if (runSeconds) {
        // The newest samples arrive up to one spacing plus the transport's
        // latency after their time; behind the clock by more than that, the
        // start follows the clock, but never by more than max(4 spacings, 1 s).
        const double latency = std::max(std::ceil((spacing - 1e-9) * 1000.0) / 1000.0 + 0.08, 0.09);
        start = std::max(start - std::max(4.0 * spacing, 1.0),
                         std::min(*runSeconds - reach - latency - 0.08, start));
    }
    return start;
}

DisplaySeries SeriesBuilder::build(const ChannelLiveState& live, const SeriesRequest& request) {
    DisplaySeries series;
    series.windowSeconds = request.windowSeconds;
    output_.clear();
    const double w = request.windowSeconds;
    if (w > 0.0 && w <= kRawPointWindowSeconds && request.mode == DisplayMode::Envelope) {
        rawPoints(live, request.windowStart);
        series.points = minMaxEnvelope(output_, kMaxSeriesPoints);
        return series;
    }

    const bool wholeHistory = w == 0.0;
    const double newest = live.history.back().time;
    const std::int64_t unitMs = wholeHistory ? live.coarseBucketMs : 1;
    double spanStart = newest - reachOf(w);
    if (wholeHistory) {
        spanStart = !live.coarseBuckets.empty() ? live.coarseBuckets.front().firstPoint.time
                                                : live.fineBuckets.back().firstPoint.time;
    }
    const double span = (newest - spanStart) / kStatisticsBucketsPerWindow;
    const double units =
        std::ceil(std::max(span, request.statisticsIntervalSeconds) * 1000.0 / static_cast<double>(unitMs));
    const std::int64_t widthMs = unitMs * std::max<std::int64_t>(1, static_cast<std::int64_t>(units));

    std::size_t firstFine = 0;
    const std::int64_t startKey = millisecondKey(request.windowStart);
    if (!wholeHistory) {
        if (request.mode == DisplayMode::Envelope) {
            firstFine = firstFineAtOrAfter(live, startKey);
            if (firstFine > 0) {
                --firstFine; // one bucket earlier, so the line enters the window from the left edge
            }
        } else {
            // Aligned to the display buckets, so that the first one is complete.
            firstFine = firstFineAtOrAfter(live, widthMs * (startKey / widthMs));
        }
    }

    if (request.mode == DisplayMode::Envelope) {
        envelope(live, firstFine, wholeHistory);
    } else {
        statisticsCurve(live, firstFine, wholeHistory, widthMs, request.mode);
        series.bucketSeconds = static_cast<double>(widthMs) / 1000.0;
    }
    series.points = minMaxEnvelope(output_, kMaxSeriesPoints);
    return series;
}

void SeriesBuilder::rawPoints(const ChannelLiveState& live, double windowStart) {
    const auto& history = live.history;
    const auto atOrAfter = std::lower_bound(history.begin(), history.end(), windowStart,
                                            [](const SeriesPoint& point, double t) { return point.time < t; });
    std::size_t first = static_cast<std::size_t>(atOrAfter - history.begin());
    if (first > 0) {
        --first; // the last point before the start, so the line reaches the left edge
    }
    output_.reserve(history.size() - first);
    for (std::size_t i = first; i < history.size(); ++i) {
        output_.push_back(history[i]);
    }
}

void SeriesBuilder::envelope(const ChannelLiveState& live, std::size_t firstFine, bool wholeHistory) {
    bool first = true;
    forEachSourceBucket(live, firstFine, wholeHistory, [&](const SampleBucket& bucket) {
        if (first) {
            appendPoint(bucket.firstPoint);
            first = false;
        }
        const bool minFirst = bucket.minPoint.time <= bucket.maxPoint.time;
        SeriesPoint earlier = minFirst ? bucket.minPoint : bucket.maxPoint;
        const bool extremeAlarm = bucket.minPoint.overRange != 0 || bucket.maxPoint.overRange != 0;
        // The bucket's gap and an alarm that neither extreme carries show on
        // its first emitted point.
        earlier.gap = static_cast<std::uint8_t>(bucket.gap || earlier.gap != 0);
        if (bucket.alarm && !extremeAlarm) {
            earlier.overRange = 1;
        }
        appendPoint(earlier);
        if (bucket.minPoint.time != bucket.maxPoint.time) {
            SeriesPoint later = minFirst ? bucket.maxPoint : bucket.minPoint;
            later.gap = static_cast<std::uint8_t>(bucket.gap || later.gap != 0);
            appendPoint(later);
        }
    });
    const SeriesPoint& newest = live.history.back();
    if (output_.empty() || output_.back().time != newest.time) {
        appendPoint(newest);
    }
}

void SeriesBuilder::statisticsCurve(const ChannelLiveState& live, std::size_t firstFine, bool wholeHistory,
                                    std::int64_t widthMs, DisplayMode mode) {
    SampleBucket accumulator;
    bool collecting = false;
    std::int64_t slot = 0;
    const auto flush = [&] {
        appendPoint(SeriesPoint{accumulator.lastPoint.time, statisticOf(accumulator, mode),
                         static_cast<std::uint8_t>(accumulator.gap ? 1 : 0),
                         static_cast<std::uint8_t>(accumulator.alarm ? 1 : 0)});
    };
    forEachSourceBucket(live, firstFine, wholeHistory, [&](const SampleBucket& bucket) {
        const std::int64_t bucketSlot = bucket.key / widthMs;
        if (collecting && bucketSlot == slot) {
            accumulator.merge(bucket);
            return;
        }
        if (collecting) {
            flush();
        }
        accumulator = bucket;
        slot = bucketSlot;
        collecting = true;
    });
    if (collecting) {
        flush();
    }
}

void SeriesBuilder::appendPoint(const SeriesPoint& point) {
    // Times only move forward in a series: a point at the last point's time
    // only passes on its line break, an earlier one is dropped.
    if (!output_.empty() && !(point.time > output_.back().time)) {
        if (point.time == output_.back().time && point.gap != 0) {
            output_.back().gap = 1;
        }
        return;
    }
    output_.push_back(point);
}

} // namespace tovrin
