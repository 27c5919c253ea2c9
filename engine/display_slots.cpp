/*
 * Splits a window of millisecond buckets into slots of fixed width and works out the points or
 * statistics each slot contributes. An update finds the slot boundaries from the bucket keys,
 * aggregates the samples between them and stores the results of closed slots in queues that grow
 * at the back and shrink at the front. The first and the open slot are computed anew into separate
 * members. marks_, points_, statistics_ and nextBucket_ describe the same run of slots and have to
 * change together.
 */
#include "engine/display_slots.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tovrin {

// Needs a count above zero. Modes without a case of their own give the minimum. For the values 1
// and 7, Mean gives 4 and Rms gives sqrt(50 / 2) = 5.
SeriesPoint DisplaySlots::SlotStatistics::point(DisplayMode mode) const {
    const double n = static_cast<double>(count);
    double value = minimum;
    switch (mode) {
    case DisplayMode::Mean:
        value = sum / n;
        break;
    case DisplayMode::Rms:
        value = std::sqrt(std::max(sumSquares / n, 0.0));
        break;
    case DisplayMode::Maximum:
        value = maximum;
        break;
    case DisplayMode::Minimum:
    default:
        break;
    }
    return SeriesPoint{lastTime, value, static_cast<std::uint8_t>(gap ? 1 : 0), static_cast<std::uint8_t>(alarm ? 1 : 0)};
}

void DisplaySlots::update(const ChannelLiveState& live, std::uint64_t first, std::int64_t widthMs, bool statistics,
                          bool withEnds) {
    hasPoints_ = false;
    hasHead_ = false;
    hasTail_ = false;
    headPoints_.clear();
    tailPoints_.clear();
    const std::uint64_t end = live.endBucket();
    // Kept slots fit only the generation, width and kind of output they were made for. A window
    // start that moves back discards them too, because slots dropped at the front earlier would be
    // missing from the run.
    if (!valid_ || generation_ != live.generation() || widthMs_ != widthMs || statisticsMode_ != statistics || first < first_) {
        forgetKept();
        valid_ = true;
        generation_ = live.generation();
        widthMs_ = widthMs;
        statisticsMode_ = statistics;
    }
    first_ = first;
    if (first >= end) {
        return;
    }
    SampleTimes::Cursor cursor;
    // The first slot, cut by the window's start.
    const std::int64_t headSlot = slotOf(live.bucketKey(first, cursor));
    // The slot that holds the window's start goes as well, since it may now lie only partly
    // inside; it is computed again below, from `first` on.
    while (!marks_.empty() && marks_.front().slot <= headSlot) {
        dropFront();
    }
    std::int64_t slot = headSlot;
    const std::uint64_t headEnd = slotEnd(live, first, cursor, slot);
    if (marks_.empty()) {
        nextBucket_ = headEnd; // the kept slots start after the first one
    }
    // The slots closed since the last update.
    while (nextBucket_ < end) {
        const std::uint64_t slotStop = slotEnd(live, nextBucket_, cursor, slot);
        // A slot that reaches the newest bucket may still gain samples, so it stays out of the
        // queues and nextBucket_ remains at its start.
        if (slotStop >= end) {
            break;
        }
        keep(live, nextBucket_, slotStop, slot, cursor);
        nextBucket_ = slotStop;
    }
    if (!withEnds) {
        return;
    }

    SampleTimes::Cursor headCursor;
    const Aggregate head = aggregate(live, first, std::min(headEnd, end), headCursor);
    if (statistics) {
        if (headEnd < end) {
            headStatistics_ = statisticsOf(live, head);
            hasHead_ = true;
        } else {
            // Here the first slot is also the open one, so it is stored as the tail and nothing
            // follows it.
            tailStatistics_ = statisticsOf(live, head);
            hasTail_ = true;
            return;
        }
    } else {
        // The line starts at the window's first sample even when that is no extreme.
        firstPoint_ = live.samples().point(head.start);
        hasPoints_ = true;
        envelopePoints(live, head, headEnd < end ? headPoints_ : tailPoints_, headCursor);
        if (headEnd >= end) {
            return;
        }
    }
    if (nextBucket_ < end) {
        SampleTimes::Cursor tailCursor;
        const Aggregate tail = aggregate(live, nextBucket_, end, tailCursor);
        if (statistics) {
            tailStatistics_ = statisticsOf(live, tail);
            hasTail_ = true;
        } else {
            envelopePoints(live, tail, tailPoints_, tailCursor);
        }
    }
}

void DisplaySlots::forgetKept() {
    marks_.clear();
    points_.clear();
    statistics_.clear();
    nextBucket_ = 0;
}

// The mark tells how many entries of points_ belong to the slot, so it is popped last. In
// statistics mode that number stays 0 and the slot owns one entry of statistics_ instead.
void DisplaySlots::dropFront() {
    for (std::uint32_t k = 0; k < marks_.front().points; ++k) {
        points_.pop_front();
    }
    if (statisticsMode_) {
        statistics_.pop_front();
    }
    marks_.pop_front();
}

void DisplaySlots::keep(const ChannelLiveState& live, std::uint64_t from, std::uint64_t to, std::int64_t number,
                        SampleTimes::Cursor& cursor) {
    const Aggregate slot = aggregate(live, from, to, cursor);
    SlotMark mark;
    mark.slot = number;
    if (statisticsMode_) {
        statistics_.push_back(statisticsOf(live, slot));
    } else {
        scratch_.clear();
        envelopePoints(live, slot, scratch_, cursor);
        for (const SeriesPoint& point : scratch_) {
            points_.push_back(point);
        }
        mark.points = static_cast<std::uint32_t>(scratch_.size());
    }
    marks_.push_back(mark);
}

// Rounds down, where C++ division rounds toward zero. With width 10, key -3 has quotient 0 and
// remainder -3, hence slot -1; otherwise keys -9 to 9 would all share slot 0.
std::int64_t DisplaySlots::slotOf(std::int64_t key) const {
    const std::int64_t quotient = key / widthMs_;
    return key % widthMs_ < 0 ? quotient - 1 : quotient;
}

// Bucket keys grow by at least one per bucket, so the slot's end lies no
// further than its key range allows: at that bound when every millisecond
// holds samples, else found by halving, without walking the slot's buckets.
std::uint64_t DisplaySlots::slotEnd(const ChannelLiveState& live, std::uint64_t from, SampleTimes::Cursor& cursor,
                                    std::int64_t& slot) const {
    const std::uint64_t end = live.endBucket();
    const std::int64_t key = live.bucketKey(from, cursor);
    slot = slotOf(key);
    const std::int64_t nextSlotKey = (slot + 1) * widthMs_;
    // For key 23 and width 10 the next slot starts at key 30, so at most 7 buckets fit. If the
    // last bucket before the bound still has a key below 30, the bound is the slot's end.
    const std::uint64_t bound = std::min(end, from + static_cast<std::uint64_t>(nextSlotKey - key));
    if (bound <= from + 1 || live.bucketKey(bound - 1, cursor) < nextSlotKey) {
        return bound;
    }
    // The first bucket in (from, bound - 1] whose key reaches the next slot.
    std::uint64_t low = from + 1;
    // This bucket is already known to reach the next slot, so the search has an answer even if no
    // earlier bucket does.
    std::uint64_t high = bound - 1;
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (live.bucketKey(middle, cursor) < nextSlotKey) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// Needs from < to, as the last bucket is read at to - 1. The minimum and maximum are sample
// positions, not values.
DisplaySlots::Aggregate DisplaySlots::aggregate(const ChannelLiveState& live, std::uint64_t from, std::uint64_t to,
                                                SampleTimes::Cursor& cursor) {
    Aggregate slot;
    slot.start = live.bucket(from, cursor).start;
    slot.end = live.bucket(to - 1, cursor).end;
    // One pass over the slot's samples, in storage order.
    const StoredSamples::RangeExtremes extremes = live.samples().extremes(slot.start, slot.end);
    slot.minimum = extremes.minimum;
    slot.maximum = extremes.maximum;
    slot.sum = extremes.sum;
    slot.sumSquares = extremes.sumSquares;
    return slot;
}

void DisplaySlots::envelopePoints(const ChannelLiveState& live, const Aggregate& slot, std::vector<SeriesPoint>& out,
                                  SampleTimes::Cursor& cursor) {
    const StoredSamples& samples = live.samples();
    // Ordering the two positions puts the points in time order, whichever extreme came first.
    const std::uint64_t earlierAt = std::min(slot.minimum, slot.maximum);
    const std::uint64_t laterAt = std::max(slot.minimum, slot.maximum);
    SeriesPoint earlier = samples.pointAt(earlierAt, cursor.at(samples.times(), earlierAt));
    const bool gap = samples.anyGap(slot.start, slot.end);
    const bool alarm = samples.anyAlarm(slot.start, slot.end);
    const bool extremeAlarm = samples.alarm(slot.minimum) || samples.alarm(slot.maximum);
    // The slot's line break, and an alarm that neither extreme carries, show
    // on its first emitted point.
    earlier.gap = static_cast<std::uint8_t>(gap || earlier.gap != 0);
    if (alarm && !extremeAlarm) {
        earlier.overRange = 1;
    }
    out.push_back(earlier);
    // A slot with a single sample has both extremes at one position, which is emitted once.
    if (laterAt != earlierAt) {
        SeriesPoint later = samples.pointAt(laterAt, cursor.at(samples.times(), laterAt));
        later.gap = static_cast<std::uint8_t>(gap || later.gap != 0);
        out.push_back(later);
    }
}

// Extremes are stored as values here, so a kept slot can be shown as mean, RMS, minimum or maximum
// without reading its samples again.
DisplaySlots::SlotStatistics DisplaySlots::statisticsOf(const ChannelLiveState& live, const Aggregate& slot) {
    const StoredSamples& samples = live.samples();
    SlotStatistics statistics;
    statistics.lastTime = samples.time(slot.end - 1);
    statistics.sum = slot.sum;
    statistics.sumSquares = slot.sumSquares;
    statistics.minimum = samples.value(slot.minimum);
    statistics.maximum = samples.value(slot.maximum);
    statistics.count = slot.end - slot.start;
    statistics.gap = samples.anyGap(slot.start, slot.end);
    statistics.alarm = samples.anyAlarm(slot.start, slot.end);
    return statistics;
}

} // namespace tovrin
