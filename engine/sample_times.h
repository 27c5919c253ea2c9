#pragma once

#include "core/block_sample_reader.h"
#include "engine/chunk_ring.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace tovrin {

// The times of a channel's stored samples, addressed by the samples'
// running positions, without a time per sample: consecutive samples whose
// times follow one block clock share a run that holds the clock's rule, so
// a block of samples costs one run instead of one time per sample. A run
// gives exactly the time the block's clock gives. Samples whose time follows
// no rule (a lone time, or a block that resumes after a skipped sample) get
// a run of their own holding that time.
class SampleTimes {
public:
    // The clock of the samples that follow (those of one block).
    void useClock(const BlockClock& clock);
    // The sample at position is sample `offset` of the clock in use, whose
    // time is `time`. Positions are appended in order, one after the other.
    void appendClocked(std::uint64_t position, std::uint64_t offset, double time) {
        if (continues_ && offset == nextOffset_ && position == end_) {
            ++nextOffset_;
            ++end_;
            return;
        }
        startRun(position, offset, time);
    }
    // appendClocked for `count` samples at consecutive positions and
    // offsets from position and offset on, with their times. Once a sample
    // continues the newest run, every later one does.
    void appendClockedRun(std::uint64_t position, std::uint64_t offset, std::uint64_t count, const double* times) {
        for (std::uint64_t k = 0; k < count; ++k) {
            if (continues_ && offset + k == nextOffset_ && position + k == end_) {
                nextOffset_ += count - k;
                end_ += count - k;
                return;
            }
            startRun(position + k, offset + k, times[k]);
        }
    }
    // A sample at position with a time of its own.
    void appendExplicit(std::uint64_t position, double time);

    // The time of a stored position (not before the last dropBefore).
    double at(std::uint64_t position) const;
    // The same, found from the newest run backwards: for recent positions.
    double atRecent(std::uint64_t position) const;
    // Brings the oldest runs, which dropBefore reads, into the cache.
    void prefetchOldest() const { runs_.prefetch(runs_.frontPosition(), runs_.frontPosition() + 2); }
    // Brings where the next runs go into the cache.
    void prefetchAppend() const { runs_.prefetchAppend(2); }
    // Forgets the runs that end before position.
    void dropBefore(std::uint64_t position);
    void clear();

    enum class RunKind : std::uint8_t { Period, Anchor, Index, Explicit };

    // 24 bytes: the rule's origin and step, and the first position with the
    // kind in its top two bits.
    struct Run {
        std::uint64_t origin = 0; // the anchor's bits, the index of the first position, or an explicit time's bits
        double step = 0.0;
        std::uint64_t firstAndKind = 0;

        std::uint64_t first() const { return firstAndKind & kPositionMask; }
        RunKind kind() const { return static_cast<RunKind>(firstAndKind >> 62); }
        double at(std::uint64_t position) const {
            const std::uint64_t along = position - first();
            switch (kind()) {
            case RunKind::Period:
                return BlockClock::timeOf(BlockClock::Kind::Period, origin, step, along);
            case RunKind::Anchor:
                return BlockClock::timeOf(BlockClock::Kind::Anchor, origin, step, along);
            case RunKind::Index:
                return BlockClock::timeOf(BlockClock::Kind::Index, origin, step, along);
            case RunKind::Explicit:
            default:
                return std::bit_cast<double>(origin);
            }
        }
        // A position of [from, last] (both in the run) at or next to the
        // first whose time is at least t: the rule inverted, which rounding
        // may leave a position off.
        std::uint64_t guessAtOrAfter(double t, std::uint64_t from, std::uint64_t last) const {
            double along = 0.0;
            switch (kind()) {
            case RunKind::Period:
                along = (t - std::bit_cast<double>(origin)) / step;
                break;
            case RunKind::Anchor:
                along = (t - std::bit_cast<double>(origin)) * step;
                break;
            case RunKind::Index:
                along = t * step - static_cast<double>(origin);
                break;
            case RunKind::Explicit:
            default:
                return from;
            }
            along = std::ceil(along);
            if (!(along > static_cast<double>(from - first()))) { // NaN too
                return from;
            }
            if (!(along < static_cast<double>(last - first()))) {
                return last;
            }
            return first() + static_cast<std::uint64_t>(along);
        }
    };

    // Reads times at positions that only move forward, each in constant time.
    // A cursor holds no reference to the times it reads, so it can live
    // next to them in a copyable owner.
    class Cursor {
    public:
        double at(const SampleTimes& times, std::uint64_t position) {
            if (to_ == kOpenEnd && times.runs_.endPosition() != runsEnd_) {
                to_ = times.runEnd(run_); // runs have come since: the run has ended
            }
            if (position >= to_ || position < from_) {
                find(times, position);
            }
            return rule_.at(position);
        }

        // The first position in [from, to) whose time is at least t; to when
        // none. Times grow with positions.
        std::uint64_t firstAtOrAfter(const SampleTimes& times, double t, std::uint64_t from, std::uint64_t to);

    private:
        static constexpr std::uint64_t kOpenEnd = ~std::uint64_t{0};

        void find(const SampleTimes& times, std::uint64_t position);

        Run rule_;               // a copy of the run
        std::uint64_t run_ = 0;  // run number
        std::uint64_t from_ = 1; // the run's first position
        std::uint64_t to_ = 0;   // one past its last (0: nothing looked up yet; kOpenEnd: the newest run)
        std::uint64_t runsEnd_ = 0; // the run count when to_ was taken
    };

    std::uint64_t allocatedBytes() const { return runs_.allocatedBytes(); }

private:
    static constexpr std::uint64_t kPositionMask = (std::uint64_t{1} << 62) - 1;

    void startRun(std::uint64_t position, std::uint64_t offset, double time);
    void push(RunKind kind, std::uint64_t origin, double step, std::uint64_t position);
    // The number of the run holding position.
    std::uint64_t runOf(std::uint64_t position) const;
    // One past the last position of a run.
    std::uint64_t runEnd(std::uint64_t run) const;

    ChunkRing<Run, 10> runs_;
    std::uint64_t end_ = 0; // one past the newest position

    // The clock in use and where its next sample continues the newest run.
    RunKind clockKind_ = RunKind::Index;
    std::uint64_t clockOrigin_ = 0;
    double clockStep_ = 0.0;
    bool continues_ = false;        // the newest run follows the clock in use
    std::uint64_t nextOffset_ = 0;  // the clock's offset that continues it
};

} // namespace tovrin
