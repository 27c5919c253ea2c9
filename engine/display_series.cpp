/*
 * Turns a channel's live state into the points of one curve. Short envelope windows read raw
 * samples, a window of 0 reads the coarse buckets, and the rest go through display slots that can
 * be kept between calls. Each route fills the shared scratch list output_, which buildWith clears
 * first and finally reduces with minMaxEnvelope. Kept slots are stamped with round_ when used, and
 * forgetUnused drops those with another stamp.
 */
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

// The test above 0 keeps the whole history out, and a statistics mode is never raw, however short
// its window.
bool isRawWindow(const SeriesRequest& request) {
    return request.windowSeconds > 0.0 && request.windowSeconds <= kRawPointWindowSeconds &&
           request.mode == DisplayMode::Envelope;
}

// The bucket must hold at least one sample, since Mean and Rms divide by its count.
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

// Statistics display buckets: about 800 per window, at least the statistics
// interval, in whole multiples of unitMs.
std::int64_t statisticsWidthMs(double spanSeconds, double intervalSeconds, std::int64_t unitMs) {
    // For a span of 60 s, an interval of 0.05 s and a unit of 1 ms, 60 / 798 s is 75.2 ms, which
    // rounds up to 76 units.
    const double units =
        std::ceil(std::max(spanSeconds / kStatisticsBucketsPerWindow, intervalSeconds) * 1000.0 /
                  static_cast<double>(unitMs));
    // At least one unit, because callers divide keys by the width and a zero span with a zero
    // interval would give 0.
    return unitMs * std::max<std::int64_t>(1, static_cast<std::int64_t>(units));
}

} // namespace

double seriesWindowStart(double newestTime, double windowSeconds, double spacing, DisplayMode mode,
                         double statisticsIntervalSeconds, std::optional<double> runSeconds) {
    const double reach = reachOf(windowSeconds);
    const double curveBucket = mode != DisplayMode::Envelope ? statisticsIntervalSeconds : 0.0;
    double start = newestTime - reach - std::max(2.0 * std::max(spacing, curveBucket), 0.1);
    // Latency rounds the spacing up to whole milliseconds; the 1e-9 taken off first keeps 10 ms
    // from becoming 11 through a rounding error.
    if (runSeconds) {
        // The newest samples arrive up to one spacing plus the transport's
        // latency after their time; behind the clock by more than that, the
        // start follows the clock, but never by more than max(4 spacings, 1 s).
        const double latency = std::max(std::ceil((spacing - 1e-9) * 1000.0) / 1000.0 + 0.08, 0.09);
        // The clock can only move the start earlier. With the newest sample at 100, a 10 s
        // envelope window and a spacing of 0.01, the start is 89.9: a clock of 100.5 leaves it
        // there, 99.5 gives 89.33, and 90 is held at 88.9.
        start = std::max(start - std::max(4.0 * spacing, 1.0),
                         std::min(*runSeconds - reach - latency - 0.08, start));
    }
    return start;
}

// The width does not depend on windowStart, so kept slots see the same width while the window
// slides.
std::int64_t displayBucketMs(const SeriesRequest& request) {
    const double reach = reachOf(request.windowSeconds);
    if (request.mode != DisplayMode::Envelope) {
        return statisticsWidthMs(reach, request.statisticsIntervalSeconds, 1);
    }
    // Two envelope points per bucket, about the series' limit over the window.
    const double perBucket = reach * 1000.0 / static_cast<double>(kMaxSeriesPoints);
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(perBucket)));
}

// Builds from empty slots that are dropped on return, so kept_ stays untouched.
DisplaySeries SeriesBuilder::build(const ChannelLiveState& live, const SeriesRequest& request) {
    DisplaySlots fresh;
    return buildWith(&fresh, live, request);
}

DisplaySeries SeriesBuilder::build(const std::string& key, const ChannelLiveState& live,
                                   const SeriesRequest& request) {
    // buildWith returns on these two routes before it dereferences the slots, hence the null
    // pointer.
    if (request.windowSeconds == 0.0 || isRawWindow(request)) {
        return buildWith(nullptr, live, request);
    }
    // The mode is not part of the key: two modes of one channel and window share an entry, and
    // updateSlots passes on the width and the kind of curve at each call.
    Kept& kept = kept_[{key, request.windowSeconds}];
    kept.round = round_;
    return buildWith(&kept.displayBuckets, live, request);
}

// Updates the slots as build does but emits no points. The stamp keeps the entry through
// forgetUnused, and the early return has to match the one in build.
void SeriesBuilder::keepUpToDate(const std::string& key, const ChannelLiveState& live, const SeriesRequest& request) {
    if (request.windowSeconds == 0.0 || isRawWindow(request)) {
        return;
    }
    Kept& kept = kept_[{key, request.windowSeconds}];
    kept.round = round_;
    updateSlots(kept.displayBuckets, live, request, false);
}

void SeriesBuilder::updateSlots(DisplaySlots& slots, const ChannelLiveState& live, const SeriesRequest& request,
                                bool withEnds) {
    const std::int64_t widthMs = displayBucketMs(request);
    const std::int64_t startKey = millisecondKey(request.windowStart);
    std::uint64_t first = 0;
    if (request.mode == DisplayMode::Envelope) {
        first = live.bucketAtOrAfterKey(startKey);
        // At the oldest bucket held there is no earlier one to step back to.
        if (first > live.firstBucket()) {
            --first; // one bucket earlier, so the line enters the window from the left edge
        }
    } else {
        // Aligned to the display buckets, so that the first one is complete.
        first = live.bucketAtOrAfterKey(widthMs * (startKey / widthMs));
    }
    slots.update(live, first, widthMs, request.mode != DisplayMode::Envelope, withEnds);
}

// Belongs after the builds and updates of a round, as an entry they have not yet stamped is
// erased. The iterator continues from what erase returns, since the erased one is no longer valid.
void SeriesBuilder::forgetUnused() {
    for (auto it = kept_.begin(); it != kept_.end();) {
        it = it->second.round == round_ ? std::next(it) : kept_.erase(it);
    }
}

// kept may be null only for raw windows and the whole history. Outside the raw route an envelope
// needs a non-empty history, because its newest sample is read.
DisplaySeries SeriesBuilder::buildWith(DisplaySlots* kept, const ChannelLiveState& live,
                                       const SeriesRequest& request) {
    DisplaySeries series;
    series.windowSeconds = request.windowSeconds;
    output_.clear();
    if (isRawWindow(request)) {
        rawPoints(live, request.windowStart);
        series.points = minMaxEnvelope(output_, kMaxSeriesPoints);
        return series;
    }
    if (request.windowSeconds == 0.0) {
        wholeHistory(live, request, series);
        series.points = minMaxEnvelope(output_, kMaxSeriesPoints);
        return series;
    }

    updateSlots(*kept, live, request);
    if (request.mode != DisplayMode::Envelope) {
        const std::int64_t widthMs = displayBucketMs(request);
        kept->forEachStatisticsPoint(request.mode, [&](const SeriesPoint& point) { appendPoint(point); });
        series.bucketSeconds = static_cast<double>(widthMs) / 1000.0;
    } else {
        kept->forEachEnvelopePoint([&](const SeriesPoint& point) { appendPoint(point); });
        // The newest sample need not be an extreme of its bucket, so it is added to make the curve
        // end at it.
        const SeriesPoint newest = live.history.back();
        if (output_.empty() || output_.back().time != newest.time) {
            appendPoint(newest);
        }
    }
    series.points = minMaxEnvelope(output_, kMaxSeriesPoints);
    return series;
}

// Points go straight into output_ without the time check of appendPoint, so their order is that of
// the stored samples.
void SeriesBuilder::rawPoints(const ChannelLiveState& live, double windowStart) {
    const StoredSamples& samples = live.samples();
    const std::uint64_t end = samples.endPosition();
    std::uint64_t first = samples.firstAtOrAfter(windowStart, live.historyFront(), end);
    if (first > live.historyFront()) {
        --first; // the last point before the start, so the line reaches the left edge
    }
    output_.reserve(static_cast<std::size_t>(end - first));
    SampleTimes::Cursor cursor;
    for (std::uint64_t p = first; p < end; ++p) {
        output_.push_back(samples.pointAt(p, cursor.at(samples.times(), p)));
    }
}

// The whole history: every coarse bucket followed by the newest (still
// open) millisecond bucket.
void SeriesBuilder::wholeHistory(const ChannelLiveState& live, const SeriesRequest& request, DisplaySeries& series) {
    const auto forEachBucket = [&](auto&& visit) {
        for (const SampleBucket& bucket : live.coarseBuckets) {
            visit(bucket);
        }
        if (!live.fineBuckets.empty()) {
            visit(live.fineBuckets.back());
        }
    };
    if (request.mode == DisplayMode::Envelope) {
        bool first = true;
        forEachBucket([&](const SampleBucket& bucket) {
            // The oldest sample need not be an extreme either; emitting it makes the curve begin
            // where the history does.
            if (first) {
                appendPoint(bucket.firstPoint);
                first = false;
            }
            const bool minFirst = bucket.minPoint.time <= bucket.maxPoint.time;
            SeriesPoint earlier = minFirst ? bucket.minPoint : bucket.maxPoint;
            const bool extremeAlarm = bucket.minPoint.overRange != 0 || bucket.maxPoint.overRange != 0;
            // The bucket's gap and an alarm that neither extreme carries show
            // on its first emitted point.
            earlier.gap = static_cast<std::uint8_t>(bucket.gap || earlier.gap != 0);
            if (bucket.alarm && !extremeAlarm) {
                earlier.overRange = 1;
            }
            appendPoint(earlier);
            // With equal times one point is enough, and appendPoint would drop the second anyway.
            if (bucket.minPoint.time != bucket.maxPoint.time) {
                SeriesPoint later = minFirst ? bucket.maxPoint : bucket.minPoint;
                // The bucket's gap marks the later extreme too, whereas its alarm is added to the
                // earlier one only.
                later.gap = static_cast<std::uint8_t>(bucket.gap || later.gap != 0);
                appendPoint(later);
            }
        });
        const SeriesPoint newest = live.history.back();
        if (output_.empty() || output_.back().time != newest.time) {
            appendPoint(newest);
        }
        return;
    }

    const double newest = live.history.back().time;
    // Without coarse buckets the span starts in the newest fine bucket, so one of the two lists
    // must hold something.
    const double spanStart = !live.coarseBuckets.empty() ? live.coarseBuckets.front().firstPoint.time
                                                         : live.fineBuckets.back().firstPoint.time;
    // Whole multiples of the coarse width keep a coarse bucket from straddling two slots. With
    // coarse buckets of 100 ms, a span of 3600 s and an interval of 1 s, 4511.3 ms rounds up to
    // 4600 ms.
    const std::int64_t widthMs =
        statisticsWidthMs(newest - spanStart, request.statisticsIntervalSeconds, live.coarseBucketMs);
    SampleBucket accumulator;
    bool collecting = false;
    std::int64_t slot = 0;
    // A slot's point stands at the time of its last sample and carries a gap or alarm found in the
    // merged buckets.
    const auto flush = [&] {
        appendPoint(SeriesPoint{accumulator.lastPoint.time, statisticOf(accumulator, request.mode),
                                static_cast<std::uint8_t>(accumulator.gap ? 1 : 0),
                                static_cast<std::uint8_t>(accumulator.alarm ? 1 : 0)});
    };
    forEachBucket([&](const SampleBucket& bucket) {
        const std::int64_t bucketSlot = bucket.key / widthMs;
        // Comparing with the current slot alone relies on buckets arriving in key order. At a
        // width of 4600, keys 4500 and 4600 fall into slots 0 and 1.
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
    // No later bucket follows to flush the last slot, so it is emitted here, even if only partly
    // filled.
    if (collecting) {
        flush();
    }
    series.bucketSeconds = static_cast<double>(widthMs) / 1000.0;
}

// After a point at 5.0, another at 5.0 can only set its gap, and one at 4.9 leaves no trace. The
// negated comparison also drops a NaN time once output_ holds a point.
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
