#pragma once

#include "core/series_point.h"
#include "engine/ring_queue.h"
#include "engine/sample_bucket.h"

#include <cstdint>
#include <vector>

namespace tovrin {

// The bounded live store of one channel: the points of the last minute of
// sample time, running statistics of the last 10 s with monotonic queues for
// its extremes, one bucket per millisecond of the last minute, and coarse
// buckets of the whole history since the last reset whose width doubles
// whenever they grow past 3200. Each sample costs amortised constant work and
// memory stays bounded however long a run lasts.
//
// The engine owns one per channel and uses it only under its mutex; the
// worker records samples and writes the block counters, the status and
// display code reads the fields.
class ChannelLiveState {
public:
    static constexpr double kWindowSeconds = 10.0;  // running statistics
    static constexpr double kHistorySeconds = 60.0; // points and millisecond buckets
    static constexpr std::size_t kMaxCoarseBuckets = 3200;

    // Records one finite sample: time (s), engineering value, raw value, whether
    // it starts a new line, whether it raised the range alarm, its sample index
    // and the flags its block arrived with.
    void recordSample(double time, double value, double raw, bool gap, bool alarm, std::uint64_t index,
                      std::uint32_t blockFlags);

    // Forgets the points and statistics; the counters and the expected next
    // index stay, so the next block is still checked for index jumps.
    void resetStatistics();

    RingQueue<SeriesPoint> history;      // every finite sample of the last 60 s, oldest first
    RingQueue<SeriesPoint> windowMinima; // values never decrease from front to back
    RingQueue<SeriesPoint> windowMaxima; // values never increase from front to back
    RingQueue<SampleBucket> fineBuckets; // one per millisecond holding samples; the newest is open
    std::vector<SampleBucket> coarseBuckets; // closed millisecond buckets merged to coarseBucketMs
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

private:
    void addToWindow(const SeriesPoint& point);
    void expireWindow(double now);
    void addToBuckets(const SeriesPoint& point);
    void closeIntoCoarse(const SampleBucket& bucket);
    void halveCoarseResolution();
};

} // namespace tovrin
