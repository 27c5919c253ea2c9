#pragma once

#include "core/series_point.h"
#include "engine/chunk_ring.h"
#include "engine/sample_times.h"

#include <cstdint>

namespace tovrin {

// A channel's recent samples in about eight bytes each: the values in
// chunks, the line-break and range-alarm flags as bits, and the times as
// runs of block clocks (SampleTimes). Samples are addressed by their running
// position; the oldest are dropped from the front.
class StoredSamples {
public:
    std::uint64_t frontPosition() const { return values_.frontPosition(); }
    std::uint64_t endPosition() const { return values_.endPosition(); }
    bool empty() const { return values_.empty(); }

    // The clock of the samples that follow (one block's).
    void useClock(const BlockClock& clock) { times_.useClock(clock); }
    // Appends sample `offset` of the clock in use; returns its position.
    std::uint64_t appendClocked(std::uint64_t offset, double time, double value, bool gap, bool alarm) {
        times_.appendClocked(values_.endPosition(), offset, time);
        return appendValue(value, gap, alarm);
    }
    // appendClocked for `count` samples of the clock in use, offsets from
    // `offset` on, with their times and values: the first starts a new line
    // when gap, and a sample raised the alarm where its mark holds
    // alarmMark. Returns the first one's position.
    std::uint64_t appendClockedRun(std::uint64_t offset, std::uint64_t count, const double* times,
                                   const double* values, bool gap, const std::uint8_t* marks,
                                   std::uint8_t alarmMark);
    // Appends a sample with a time of its own; returns its position.
    std::uint64_t appendTimed(double time, double value, bool gap, bool alarm) {
        times_.appendExplicit(values_.endPosition(), time);
        return appendValue(value, gap, alarm);
    }

    double value(std::uint64_t position) const { return values_[position]; }
    double time(std::uint64_t position) const { return times_.at(position); }
    bool gap(std::uint64_t position) const { return ((flags_[position >> 5] >> (position & 31)) & 1U) != 0; }
    bool alarm(std::uint64_t position) const {
        return ((flags_[position >> 5] >> (32 + (position & 31))) & 1U) != 0;
    }
    SeriesPoint point(std::uint64_t position) const {
        return pointAt(position, time(position));
    }
    SeriesPoint pointAt(std::uint64_t position, double time) const {
        return SeriesPoint{time, value(position), static_cast<std::uint8_t>(gap(position) ? 1 : 0),
                           static_cast<std::uint8_t>(alarm(position) ? 1 : 0)};
    }
    // Whether a sample in [from, to) starts a new line, or raised the alarm.
    bool anyGap(std::uint64_t from, std::uint64_t to) const { return anyBit(from, to, 0); }
    bool anyAlarm(std::uint64_t from, std::uint64_t to) const { return anyBit(from, to, 32); }

    // The first position in [from, to) whose time is at least t (to when none).
    std::uint64_t firstAtOrAfter(double t, std::uint64_t from, std::uint64_t to) const;

    // Sums and moments of the values at [from, to).
    struct RangeSums {
        std::uint64_t count = 0;
        double sum = 0.0;
        double sumSquares = 0.0;
        double mean = 0.0;
        double m2 = 0.0;
    };
    RangeSums sums(std::uint64_t from, std::uint64_t to) const;
    // Positions of the first smallest and first largest value, with the
    // sums, of [from, to) (not empty), in one pass.
    struct RangeExtremes {
        std::uint64_t minimum = 0;
        std::uint64_t maximum = 0;
        double sum = 0.0;
        double sumSquares = 0.0;
    };
    RangeExtremes extremes(std::uint64_t from, std::uint64_t to) const;
    // The sums of sums(), the extreme values with the first positions
    // holding them (equal, as == compares: either zero for a zero) and the
    // flags of [from, to) (not empty) in one pass: the same numbers sums()
    // gives.
    struct RangeSummary {
        RangeSums sums;
        double minimum = 0.0;
        double maximum = 0.0;
        std::uint64_t minimumAt = 0;
        std::uint64_t maximumAt = 0;
        bool gap = false;   // anyGap
        bool alarm = false; // anyAlarm
    };
    RangeSummary summary(std::uint64_t from, std::uint64_t to) const;

    const SampleTimes& times() const { return times_; }

    // Bring into the cache ahead of a read or a write (see prefetchBytes):
    // the values of [from, to), what dropBefore reads, and where the next
    // `count` samples go.
    void prefetchValues(std::uint64_t from, std::uint64_t to) const { values_.prefetch(from, to); }
    void prefetchFront() const { times_.prefetchOldest(); }
    void prefetchAppend(std::uint64_t count) const {
        values_.prefetchAppend(count);
        flags_.prefetchAppend(count / 32 + 1);
        times_.prefetchAppend();
    }

    void dropBefore(std::uint64_t position);
    void clear();

    std::uint64_t allocatedBytes() const {
        return values_.allocatedBytes() + flags_.allocatedBytes() + times_.allocatedBytes();
    }

private:
    std::uint64_t appendValue(double value, bool gap, bool alarm) {
        const std::uint64_t position = values_.endPosition();
        const std::uint64_t bits = (gap ? std::uint64_t{1} : 0) | (alarm ? std::uint64_t{1} << 32 : 0);
        // A word is written when it starts and then only for a set flag:
        // most samples set none.
        if ((position & 31) == 0 || flags_.empty()) {
            flags_.push_back(bits);
        } else if (bits != 0) {
            flags_.back() |= bits << (position & 31);
        }
        values_.push_back(value);
        return position;
    }
    bool anyBit(std::uint64_t from, std::uint64_t to, unsigned shift) const;
    // The flag words of [from, to) or-ed, each masked to the range.
    std::uint64_t flagsIn(std::uint64_t from, std::uint64_t to) const;

    ChunkRing<double, 12> values_;
    ChunkRing<std::uint64_t, 8> flags_; // word w: gap bits of positions 32w.. in its low half, alarm bits in its high half
    SampleTimes times_;
};

} // namespace tovrin
