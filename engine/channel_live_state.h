#pragma once

#include "core/block_sample_reader.h"
#include "core/sample_flags.h"
#include "core/series_point.h"
#include "engine/chunk_ring.h"
#include "engine/live_state_views.h"
#include "engine/moments.h"
#include "engine/sample_bucket.h"
#include "engine/stored_samples.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace tovrin {

// The counters and running statistics of a channel's live state.
struct LiveCounters {
    std::int64_t coarseBucketMs = 1;
    double windowSum = 0.0;
    double windowSumSquares = 0.0;
    double lastRaw = 0.0;
    double minimum = 0.0; // since the last reset
    double maximum = 0.0;
    double windowMean = 0.0; // Welford over the 10 s window
    double windowM2 = 0.0;
    bool hasExtremes = false;
    bool rangeAlarmSeen = false;
    std::uint64_t windowCount = 0; // the newest windowCount points of history
    double lastTime = 0.0;         // last sample of the last accepted block
    double interval = 0.0;         // between the two newest points of one line
    std::uint64_t totalSamples = 0;
    std::uint64_t lostSamples = 0;  // skipped by forward index jumps
    std::uint64_t nextIndex = 0;
    bool hasIndex = false;          // a block has been accepted
    bool pendingGap = false;        // the next finite point starts a new line
    std::uint64_t invalidCount = 0; // non-finite samples counted
    std::uint64_t cleanRunStart = 0;
    bool inCleanRun = false;
    std::uint32_t flags = 0; // SampleFlags of the last block, overRange of its last sample
};

// A millisecond bucket as the display series read it: its key and its
// samples' positions [start, end).
struct BucketSpan {
    std::int64_t key = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// The bounded live store of one channel: the points of the last minute of
// sample time, running statistics of the last 10 s, one bucket per
// millisecond of the last minute, and coarse buckets of the whole history
// since the last reset whose width doubles whenever they grow past 3200.
// Each sample costs amortised constant work and memory stays bounded however
// long a run lasts.
//
// The samples are kept in about nine bytes each (StoredSamples); a
// millisecond bucket is where its samples start, and every 64 closed buckets
// keep their statistics as a group, so that statistics over any part of the
// minute merge groups instead of walking the samples. A sample costs only
// its bucket's key on the way in; the buckets a block closed are settled
// when the block is finished, in one walk over their samples (piece by
// piece), into the groups, the coarse buckets and the monotonic queues that
// the window's extremes follow. The history, the window's extremes and the
// millisecond buckets are read through views that give points and buckets
// by value.
//
// The engine owns one per channel and uses it only under its mutex; the
// worker records samples and writes the block counters, the status and
// display code reads the fields.
class ChannelLiveState : public LiveCounters {
public:
    static constexpr double kWindowSeconds = 10.0;  // running statistics
    static constexpr double kHistorySeconds = 60.0; // points and millisecond buckets
    static constexpr std::size_t kMaxCoarseBuckets = 3200;
    static constexpr std::uint64_t kGroupBuckets = 64;
    // The window's extremes are queued per piece of at most this many
    // closed buckets; a read walks the samples of one such piece at most.
    static constexpr std::uint64_t kPieceBuckets = 16;

    ChannelLiveState() = default;
    ChannelLiveState(const ChannelLiveState& other);
    ChannelLiveState& operator=(const ChannelLiveState& other);

    // Records one finite sample: time (s), engineering value, raw value, whether
    // it starts a new line, whether it raised the range alarm, its sample index
    // and the flags its block arrived with.
    void recordSample(double time, double value, double raw, bool gap, bool alarm, std::uint64_t index,
                      std::uint32_t blockFlags);

    // The same for the samples of one block, in three steps: useClock with
    // the block's clock, recordClockedSample for each finite sample (sample
    // `offset` of the block, whose time the clock gives as `time`), then
    // finishSamples. The samples of a block share one stored time rule, and
    // the 10 s window and the buckets' trimming are brought up to date once
    // per block: the window statistics are read after finishSamples.
    void useClock(const BlockClock& clock) { store_.useClock(clock); }
    void recordClockedSample(std::uint64_t offset, double time, double value, double raw, bool gap, bool alarm,
                             std::uint64_t index, std::uint32_t blockFlags) {
        const std::uint64_t position = store_.appendClocked(offset, time, value, gap, alarm);
        record(position, time, value, raw, gap, alarm, index, blockFlags);
    }
    void finishSamples();

    // The samples of one stretch of a block, every one of them finite, as
    // recordClockedSample would take them one by one: sample offsets from
    // `offset` on, their times, values, raw values and marks
    // (SampleMarks::alarm: the sample raised the range alarm). Only the
    // first can start a new line.
    struct ClockedStretch {
        std::uint64_t offset = 0;
        std::uint64_t count = 0;
        const double* times = nullptr;
        const double* values = nullptr;
        const double* raws = nullptr;
        const std::uint8_t* marks = nullptr;
        bool gap = false;               // the first sample starts a new line
        std::uint64_t firstIndex = 0;   // the block's: sample `offset` has index firstIndex + offset
        std::uint32_t blockFlags = 0;
    };
    void recordClockedStretch(const ClockedStretch& stretch);

    // Forgets the points and statistics; the counters and the expected next
    // index stay, so the next block is still checked for index jumps.
    void resetStatistics();

    // What the display series and statistics read.
    const StoredSamples& samples() const { return store_; }
    // Position of history's oldest point: the first sample of the last
    // minute before the newest one.
    std::uint64_t historyFront() const;
    // Bucket numbers: [firstBucket, endBucket), the newest (open) one included.
    std::uint64_t firstBucket() const { return closed_.frontPosition(); }
    std::uint64_t endBucket() const { return closed_.endPosition() + (open_.active ? 1 : 0); }
    BucketSpan bucket(std::uint64_t number) const;
    std::int64_t bucketKey(std::uint64_t number) const;
    // The same through a cursor, for walks along the buckets.
    BucketSpan bucket(std::uint64_t number, SampleTimes::Cursor& cursor) const;
    std::int64_t bucketKey(std::uint64_t number, SampleTimes::Cursor& cursor) const;
    // The first bucket whose key is at least key (endBucket when none).
    std::uint64_t bucketAtOrAfterKey(std::int64_t key) const;
    // The bucket as a SampleBucket with every statistic.
    SampleBucket sampleBucket(std::uint64_t number) const;
    // Statistics of the samples from the first one at or after `from` (s).
    Moments momentsSince(double from) const;
    // Differs between any two states, and after each statistics reset, so
    // that what is derived from the buckets can tell when to start over
    // (a copy keeps it: its buckets are the same).
    std::uint64_t generation() const { return generation_; }
    // Bytes of storage the state holds for its samples and buckets.
    std::uint64_t allocatedBytes() const;

    LiveHistory history{this};           // every finite sample of the last 60 s, oldest first
    LiveWindowExtreme windowMinima{this, false}; // front(): the smallest value of the 10 s window
    LiveWindowExtreme windowMaxima{this, true};  // front(): the largest value of the 10 s window
    LiveFineBuckets fineBuckets{this};   // one per millisecond holding samples; the newest is open
    std::vector<SampleBucket> coarseBuckets; // closed millisecond buckets merged to coarseBucketMs

private:
    static constexpr std::uint64_t kNoEnd = ~std::uint64_t{0};
    static constexpr std::uint32_t kUncleanFlags = SampleFlags::deviceInvalid | SampleFlags::invalidValue;

    // The newest bucket: its key and where its samples start. A bucket's
    // statistics are taken from its samples once it has closed, when the
    // block that closed it is finished.
    struct OpenBucket {
        bool active = false;
        std::int64_t key = 0;
        std::uint64_t start = 0;
        // The times * 1000 that fall in it: [key, key + 1), empty while
        // none is open. A time outside is checked by its key.
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
    };

    // The extreme of a piece of closed buckets, in the monotonic queues of
    // the window's extremes.
    struct BucketExtreme {
        std::uint64_t bucket = 0; // the piece's first bucket
        std::uint64_t at = 0;     // the piece's first position holding the value
        double value = 0.0;
    };

    // What each recorded sample changes besides the store and the buckets,
    // for the state's own fields or for a Tally of them.
    template <typename Counters>
    static void addToCounters(Counters& c, double time, double value, bool gap, bool alarm, std::uint64_t index,
                              bool uncleanBlock) {
        if (alarm || uncleanBlock) {
            c.inCleanRun = false;
        } else if (gap || !c.inCleanRun) {
            c.cleanRunStart = index;
            c.inCleanRun = true;
        }
        c.rangeAlarmSeen = c.rangeAlarmSeen || alarm;
        if (c.hasPoints_ && !gap) {
            c.interval = time - c.newestTime_;
        }
        c.hasPoints_ = true;
        c.newestTime_ = time;
        if (!c.hasExtremes) {
            c.minimum = value;
            c.maximum = value;
            c.hasExtremes = true;
        } else {
            c.minimum = value < c.minimum ? value : c.minimum;
            c.maximum = value > c.maximum ? value : c.maximum;
        }
        // Buckets before this time's may go (kept back to the minute and a
        // margin of four intervals, at least 1 s). With the least margin the
        // latest time gives the latest keep-from time, so it is taken when
        // the samples are finished.
        if (4.0 * c.interval > 1.0) {
            const double keepFrom = time - kHistorySeconds - 4.0 * c.interval;
            c.trimBefore_ = keepFrom > c.trimBefore_ ? keepFrom : c.trimBefore_;
        } else if (time > c.latestTimeAtLeastMargin_) {
            c.latestTimeAtLeastMargin_ = time;
        }
    }
    // The fields addToCounters changes, under the state's names: held in
    // locals over a stretch of samples and kept after it.
    struct Tally {
        bool inCleanRun;
        std::uint64_t cleanRunStart;
        bool rangeAlarmSeen;
        bool hasPoints_;
        double newestTime_;
        double interval;
        bool hasExtremes;
        double minimum;
        double maximum;
        double trimBefore_;
        double latestTimeAtLeastMargin_;
    };
    Tally tally() const {
        return Tally{inCleanRun, cleanRunStart, rangeAlarmSeen, hasPoints_, newestTime_, interval,
                     hasExtremes, minimum,    maximum,        trimBefore_, latestTimeAtLeastMargin_};
    }
    void keep(const Tally& tally) {
        inCleanRun = tally.inCleanRun;
        cleanRunStart = tally.cleanRunStart;
        rangeAlarmSeen = tally.rangeAlarmSeen;
        hasPoints_ = tally.hasPoints_;
        newestTime_ = tally.newestTime_;
        interval = tally.interval;
        hasExtremes = tally.hasExtremes;
        minimum = tally.minimum;
        maximum = tally.maximum;
        trimBefore_ = tally.trimBefore_;
        latestTimeAtLeastMargin_ = tally.latestTimeAtLeastMargin_;
    }
    void record(std::uint64_t position, double time, double value, double raw, bool gap, bool alarm,
                std::uint64_t index, std::uint32_t blockFlags) {
        lastRaw = raw;
        pendingGap = false;
        addToCounters(*this, time, value, gap, alarm, index, (blockFlags & kUncleanFlags) != 0);
        addToBuckets(position, time);
    }
    void addToBuckets(std::uint64_t position, double time) {
        const double scaled = time * 1000.0; // as millisecondKey scales it
        if (scaled >= open_.low && scaled < open_.high) {
            return;
        }
        const std::int64_t key = millisecondKey(time);
        if (!open_.active || open_.key != key) {
            openBucket(position, key);
        }
    }
    void addStretchToBuckets(std::uint64_t first, const double* times, std::uint64_t count);
    void openBucket(std::uint64_t position, std::int64_t key);
    // Takes the statistics of the buckets closed since the last call into
    // the groups, the window's extremes and the coarse buckets.
    void settleClosedBuckets();
    void addToWindowExtremes(std::uint64_t firstBucket, const StoredSamples::RangeSummary& piece);
    void joinCoarse(std::int64_t key, std::uint64_t from, std::uint64_t to, const StoredSamples::RangeSummary& piece,
                    bool startsBucket, bool endsStretch);
    // Brings the 10 s window up to the newest sample.
    void updateWindow();
    void removeFromWindow(std::uint64_t from, std::uint64_t to);
    void addToWindow(std::uint64_t from, std::uint64_t to);
    void advanceWindowHead(std::uint64_t oldest);
    void dropWindowExtremesBefore(std::uint64_t bucket);
    // The point of the smallest (or largest) value of the 10 s window.
    SeriesPoint windowExtreme(bool largest) const;
    void trimBuckets();
    // Brings what the next block's window update, trimming and appends
    // read and write into the cache: as many samples and buckets as the
    // last block brought.
    void prefetchForNextBlock(std::uint64_t samples, std::uint64_t buckets) const;
    void setFrontKey(std::int64_t key);
    // The first key past the coarse bucket of a key at the present width.
    std::int64_t coarseEndAt(std::int64_t key) const;
    void setCoarseEnd();
    void halveCoarseResolution();
    // Inline: the settling, the window's head and the display's walks read
    // a bucket's start for every bucket they pass.
    std::uint64_t widen(std::uint32_t low) const {
        const std::uint64_t front = store_.frontPosition();
        return front + static_cast<std::uint32_t>(low - static_cast<std::uint32_t>(front));
    }
    std::uint64_t bucketStart(std::uint64_t number) const {
        return number < closed_.endPosition() ? widen(closed_[number]) : open_.start;
    }
    std::uint64_t bucketEnd(std::uint64_t number) const;
    // A bucket's every statistic (M2 by a second pass over its samples).
    SampleBucket summarize(const BucketSpan& span) const;

    // Statistics of the samples [from, to).
    Moments rangeMoments(std::uint64_t from, std::uint64_t to) const;

    StoredSamples store_;
    // The closed millisecond buckets, each by the low 32 bits of its first
    // position (the rest is that of the stored samples) and by its key, kept
    // so that trimming, settling and the display's walks need not read the
    // times of the bucket's first sample; position: bucket number.
    ChunkRing<std::uint32_t, 12> closed_;
    ChunkRing<std::int64_t, 12> closedKeys_;
    OpenBucket open_;
    std::uint64_t settledBuckets_ = 0;     // one past the last closed bucket settled
    std::int64_t coarseEndKey_ = 0;        // the first key past the newest coarse bucket's width
    std::int64_t frontKey_ = 0; // key of the first bucket, while one exists
    double trimAbove_ = 0.0;    // frontKey_ + 1: the first bucket goes once a keep-from time * 1000 reaches it
    double trimBefore_ = -1e300; // the latest keep-from time of the samples recorded
    double latestTimeAtLeastMargin_ = -1e300; // of the samples whose keep-from time has the least margin
    ChunkRing<Moments, 6> groups_; // statistics of kGroupBuckets buckets; position: bucket number / kGroupBuckets
    Moments group_;                // the statistics of the group in progress
    SampleTimes::Cursor settleCursor_; // at the newest point settled into the coarse buckets
    bool hasPoints_ = false; // a sample has come since the last reset
    double newestTime_ = 0.0;
    std::uint64_t windowEnd_ = 0; // one past the newest sample in the window statistics
    SampleTimes::Cursor windowCursor_;     // at the window's oldest point
    std::uint64_t windowHeadBucket_ = 0;   // the bucket of the window's oldest point
    std::uint64_t windowHeadEnd_ = kNoEnd; // its end, once a later bucket exists (else the maximum)
    // Closed buckets after the window's first one, by their smallest (largest)
    // value: values rise (fall) from front to back, so the front holds the
    // window's extreme among them.
    RingQueue<BucketExtreme> windowMinima_;
    RingQueue<BucketExtreme> windowMaxima_;
    RingQueue<std::uint64_t> pieceStarts_; // first buckets of the settled pieces, from the window's first one on
    std::uint64_t generation_ = newGeneration();

    static std::uint64_t newGeneration();

    friend class LiveHistory;
    friend class LiveWindowExtreme;
    friend class LiveFineBuckets;
};

} // namespace tovrin
