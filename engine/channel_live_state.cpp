#include "engine/channel_live_state.h"

#include "core/sample_flags.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

namespace tovrin {

std::uint64_t ChannelLiveState::newGeneration() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

ChannelLiveState::ChannelLiveState(const ChannelLiveState& other)
    : LiveCounters(other), coarseBuckets(other.coarseBuckets), store_(other.store_), closed_(other.closed_),
      closedKeys_(other.closedKeys_), open_(other.open_), settledBuckets_(other.settledBuckets_),
      coarseEndKey_(other.coarseEndKey_), frontKey_(other.frontKey_), trimAbove_(other.trimAbove_), trimBefore_(other.trimBefore_),
      latestTimeAtLeastMargin_(other.latestTimeAtLeastMargin_),
      groups_(other.groups_), group_(other.group_), settleCursor_(other.settleCursor_), hasPoints_(other.hasPoints_),
      newestTime_(other.newestTime_), windowEnd_(other.windowEnd_),
      windowCursor_(other.windowCursor_), windowHeadBucket_(other.windowHeadBucket_),
      windowHeadEnd_(other.windowHeadEnd_), windowMinima_(other.windowMinima_), windowMaxima_(other.windowMaxima_),
      pieceStarts_(other.pieceStarts_), generation_(other.generation_) {}

ChannelLiveState& ChannelLiveState::operator=(const ChannelLiveState& other) {
    if (this != &other) {
        ChannelLiveState copy(other);
        static_cast<LiveCounters&>(*this) = copy;
        coarseBuckets = std::move(copy.coarseBuckets);
        store_ = std::move(copy.store_);
        closed_ = std::move(copy.closed_);
        open_ = copy.open_;
        closedKeys_ = std::move(copy.closedKeys_);
        settledBuckets_ = copy.settledBuckets_;
        coarseEndKey_ = copy.coarseEndKey_;
        frontKey_ = copy.frontKey_;
        trimAbove_ = copy.trimAbove_;
        trimBefore_ = copy.trimBefore_;
        latestTimeAtLeastMargin_ = copy.latestTimeAtLeastMargin_;
        groups_ = std::move(copy.groups_);
        group_ = copy.group_;
        settleCursor_ = copy.settleCursor_;
        hasPoints_ = copy.hasPoints_;
        newestTime_ = copy.newestTime_;
        windowEnd_ = copy.windowEnd_;
        windowCursor_ = copy.windowCursor_;
        windowHeadBucket_ = copy.windowHeadBucket_;
        windowHeadEnd_ = copy.windowHeadEnd_;
        windowMinima_ = std::move(copy.windowMinima_);
        windowMaxima_ = std::move(copy.windowMaxima_);
        pieceStarts_ = std::move(copy.pieceStarts_);
        generation_ = copy.generation_;
    }
    return *this;
}

void ChannelLiveState::recordSample(double time, double value, double raw, bool gap, bool alarm, std::uint64_t index,
                                    std::uint32_t blockFlags) {
    const std::uint64_t position = store_.appendTimed(time, value, gap, alarm);
    record(position, time, value, raw, gap, alarm, index, blockFlags);
    finishSamples();
}

// The store takes the stretch at once; the counters each sample changes stay
// in locals over it, so that a sample costs its own work and no reloads.
void ChannelLiveState::recordClockedStretch(const ClockedStretch& stretch) {
    if (stretch.count == 0) {
        return;
    }
    const std::uint64_t first = store_.appendClockedRun(stretch.offset, stretch.count, stretch.times, stretch.values,
                                                        stretch.gap, stretch.marks, SampleMarks::alarm);
    const bool uncleanBlock = (stretch.blockFlags & kUncleanFlags) != 0;
    Tally counted = tally();
    for (std::uint64_t k = 0; k < stretch.count; ++k) {
        addToCounters(counted, stretch.times[k], stretch.values[k], k == 0 && stretch.gap,
                      (stretch.marks[k] & SampleMarks::alarm) != 0, stretch.firstIndex + stretch.offset + k,
                      uncleanBlock);
    }
    keep(counted);
    lastRaw = stretch.raws[stretch.count - 1];
    pendingGap = false;
    addStretchToBuckets(first, stretch.times, stretch.count);
}

// addToBuckets for each sample of a stretch at positions from `first` on.
// Once the first is in, the open bucket is always the previous sample's, and
// a time lies in it just when its key is that bucket's: a later sample opens
// a bucket where its key differs from the previous sample's. Those samples
// are found without a branch per sample, which the processor would guess
// wrong at every bucket.
void ChannelLiveState::addStretchToBuckets(std::uint64_t first, const double* times, std::uint64_t count) {
    addToBuckets(first, times[0]);
    constexpr std::uint64_t kPart = 64;
    std::int64_t previous = open_.key;
    for (std::uint64_t from = 1; from < count; from += kPart) {
        const std::uint64_t n = std::min(kPart, count - from);
        std::int64_t keys[kPart];
        for (std::uint64_t j = 0; j < n; ++j) {
            keys[j] = millisecondKey(times[from + j]);
        }
        std::uint64_t opens = 0;
        for (std::uint64_t j = 0; j < n; ++j) {
            opens |= static_cast<std::uint64_t>(keys[j] != previous) << j;
            previous = keys[j];
        }
        while (opens != 0) {
            const auto j = static_cast<std::uint64_t>(std::countr_zero(opens));
            opens &= opens - 1;
            openBucket(first + from + j, keys[j]);
        }
    }
}

void ChannelLiveState::finishSamples() {
    const std::uint64_t samplesBefore = windowEnd_;
    const std::uint64_t bucketsBefore = settledBuckets_;
    settleClosedBuckets();
    updateWindow();
    const double keepFrom = latestTimeAtLeastMargin_ - kHistorySeconds - 1.0;
    trimBefore_ = keepFrom > trimBefore_ ? keepFrom : trimBefore_;
    trimBuckets();
    prefetchForNextBlock(store_.endPosition() - samplesBefore, closed_.endPosition() - bucketsBefore);
}

// The next block takes about as many samples and buckets out of the window
// and the history as this one brought in, and appends as many. What it
// reads of the oldest was written 10 s and a minute ago, and the slots it
// appends to a minute ago: both have left the cache, and the walks and
// appends over them would wait on memory one line after the other. They
// are asked for now, one block ahead.
void ChannelLiveState::prefetchForNextBlock(std::uint64_t samples, std::uint64_t buckets) const {
    constexpr std::uint64_t kMostSamples = 512;
    constexpr std::uint64_t kMostBuckets = 128;
    samples = std::min(samples, kMostSamples) + 1;
    buckets = std::min(buckets, kMostBuckets) + 2;
    const std::uint64_t oldest = windowEnd_ - windowCount;
    store_.prefetchValues(oldest, oldest + samples);
    store_.prefetchFront();
    closed_.prefetch(windowHeadBucket_ + 1, windowHeadBucket_ + 1 + buckets);
    closed_.prefetch(firstBucket(), firstBucket() + buckets);
    closedKeys_.prefetch(firstBucket(), firstBucket() + buckets);
    pieceStarts_.prefetchFront(3);
    windowMinima_.prefetchFront(2);
    windowMaxima_.prefetchFront(2);
    store_.prefetchAppend(samples);
    closed_.prefetchAppend(buckets);
    closedKeys_.prefetchAppend(buckets);
}

void ChannelLiveState::updateWindow() {
    const std::uint64_t end = store_.endPosition();
    if (windowEnd_ == end) {
        return;
    }
    // The window keeps the points no more than 10 s older than the newest
    // (which always stays).
    const std::uint64_t oldest = windowEnd_ - windowCount;
    const std::uint64_t kept =
        windowCursor_.firstAtOrAfter(store_.times(), newestTime_ - kWindowSeconds, oldest, end - 1);
    if (kept >= windowEnd_) {
        // Nothing of the window before stays.
        windowCount = 0;
        windowSum = 0.0;
        windowSumSquares = 0.0;
        windowMean = 0.0;
        windowM2 = 0.0;
        addToWindow(kept, end);
    } else {
        removeFromWindow(oldest, kept);
        addToWindow(windowEnd_, end);
    }
    windowEnd_ = end;
    advanceWindowHead(kept);
}

// Takes the points [from, to) out of the window's statistics (Chan's
// combination in reverse); when fewer points stay than go, the statistics
// of those that stay are taken afresh.
void ChannelLiveState::removeFromWindow(std::uint64_t from, std::uint64_t to) {
    if (from == to) {
        return;
    }
    const std::uint64_t removed = to - from;
    const std::uint64_t stays = windowCount - removed;
    if (stays < removed) {
        const StoredSamples::RangeSums rest = store_.sums(to, windowEnd_);
        windowCount = rest.count;
        windowSum = rest.sum;
        windowSumSquares = rest.sumSquares;
        windowMean = rest.mean;
        windowM2 = rest.m2;
        return;
    }
    const StoredSamples::RangeSums gone = store_.sums(from, to);
    const double n = static_cast<double>(windowCount);
    const double k = static_cast<double>(removed);
    const double m = static_cast<double>(stays);
    const double mean = (n * windowMean - k * gone.mean) / m;
    const double d = gone.mean - mean;
    windowM2 = std::max(windowM2 - gone.m2 - d * d * k * m / n, 0.0);
    windowMean = mean;
    windowSum -= gone.sum;
    windowSumSquares -= gone.sumSquares;
    windowCount = stays;
}

void ChannelLiveState::addToWindow(std::uint64_t from, std::uint64_t to) {
    if (from == to) {
        return;
    }
    const StoredSamples::RangeSums added = store_.sums(from, to);
    const double n = static_cast<double>(windowCount);
    const double m = static_cast<double>(added.count);
    const double d = added.mean - windowMean;
    windowMean += d * m / (n + m);
    windowM2 += added.m2 + d * d * n * m / (n + m);
    windowSum += added.sum;
    windowSumSquares += added.sumSquares;
    windowCount += added.count;
}

// The bucket of the window's oldest point; the queued extremes of
// stretches that are no longer wholly inside the window go.
void ChannelLiveState::advanceWindowHead(std::uint64_t oldest) {
    if (oldest >= windowHeadEnd_) {
        while (windowHeadBucket_ + 1 < endBucket() && bucketStart(windowHeadBucket_ + 1) <= oldest) {
            ++windowHeadBucket_;
        }
        windowHeadEnd_ = windowHeadBucket_ + 1 < endBucket() ? bucketStart(windowHeadBucket_ + 1) : kNoEnd;
    }
    dropWindowExtremesBefore(windowHeadBucket_ + 1);
}

void ChannelLiveState::dropWindowExtremesBefore(std::uint64_t bucket) {
    while (pieceStarts_.size() > 1 && pieceStarts_[1] < bucket) {
        pieceStarts_.pop_front();
    }
    while (!windowMinima_.empty() && windowMinima_.front().bucket < bucket) {
        windowMinima_.pop_front();
    }
    while (!windowMaxima_.empty() && windowMaxima_.front().bucket < bucket) {
        windowMaxima_.pop_front();
    }
}

void ChannelLiveState::openBucket(std::uint64_t position, std::int64_t key) {
    if (open_.active) {
        closed_.push_back(static_cast<std::uint32_t>(open_.start));
        closedKeys_.push_back(open_.key);
        if (windowHeadEnd_ == kNoEnd) {
            windowHeadEnd_ = position; // the window's first bucket has just closed
        }
    } else if (closed_.empty()) {
        setFrontKey(key);
        windowHeadBucket_ = closed_.endPosition();
        windowHeadEnd_ = kNoEnd;
    }
    open_.active = true;
    open_.key = key;
    open_.start = position;
    open_.low = static_cast<double>(key);
    open_.high = static_cast<double>(key + 1);
}

// The buckets closed since the last call, in one walk over their samples
// in pieces of at most kPieceBuckets buckets that end where a group or a
// coarse bucket ends: a piece's extremes join the window's queues, its
// statistics its group's and the coarse bucket's.
void ChannelLiveState::settleClosedBuckets() {
    const std::uint64_t end = closed_.endPosition();
    if (settledBuckets_ == end) {
        return;
    }
    std::uint64_t pieceFirst = settledBuckets_;
    std::uint64_t pieceFrom = bucketStart(settledBuckets_);
    std::int64_t pieceKey = closedKeys_[settledBuckets_];
    bool startsCoarse = coarseBuckets.empty() || pieceKey >= coarseEndKey_;
    for (std::uint64_t b = settledBuckets_; b < end; ++b) {
        if (b % kGroupBuckets == 0) {
            group_ = Moments{};
        }
        const std::int64_t nextKey = b + 1 < end ? closedKeys_[b + 1] : 0;
        // A piece that starts a coarse bucket ends where that bucket would at
        // the present width; one that makes the coarse buckets halve holds
        // its first millisecond only, so that the new width is known.
        const bool coarseEnds =
            b + 1 == end ||
            (startsCoarse ? coarseBuckets.size() >= kMaxCoarseBuckets || nextKey >= coarseEndAt(pieceKey)
                          : nextKey >= coarseEndKey_);
        const bool groupEnds = (b + 1) % kGroupBuckets == 0;
        if (!coarseEnds && !groupEnds && b + 1 - pieceFirst < kPieceBuckets) {
            continue;
        }
        const std::uint64_t next = bucketStart(b + 1);
        const StoredSamples::RangeSummary piece = store_.summary(pieceFrom, next);
        addToWindowExtremes(pieceFirst, piece);
        group_.merge(Moments::of(piece.sums.count, piece.sums.mean, piece.sums.m2, piece.sums.sumSquares,
                                 piece.minimum, piece.maximum, piece.alarm));
        if (groupEnds) {
            groups_.push_back(group_);
        }
        joinCoarse(pieceKey, pieceFrom, next, piece, startsCoarse, coarseEnds);
        pieceFirst = b + 1;
        pieceFrom = next;
        pieceKey = nextKey;
        startsCoarse = nextKey >= coarseEndKey_;
    }
    settledBuckets_ = end;
}

// The extremes of a piece that starts with firstBucket join the queues of
// the window's extremes.
void ChannelLiveState::addToWindowExtremes(std::uint64_t firstBucket, const StoredSamples::RangeSummary& piece) {
    pieceStarts_.push_back(firstBucket);
    while (!windowMinima_.empty() && windowMinima_.back().value >= piece.minimum) {
        windowMinima_.pop_back();
    }
    windowMinima_.push_back(BucketExtreme{firstBucket, piece.minimumAt, piece.minimum});
    while (!windowMaxima_.empty() && windowMaxima_.back().value <= piece.maximum) {
        windowMaxima_.pop_back();
    }
    windowMaxima_.push_back(BucketExtreme{firstBucket, piece.maximumAt, piece.maximum});
}

// The closed samples [from, to), whose first bucket has the key, join the
// coarse buckets: as a new one when they start one, else into the newest
// (as SampleBucket::merge would, reading only the points it takes). The
// last point is taken where a stretch ends: else the next piece, in the
// same coarse bucket, sets it.
void ChannelLiveState::joinCoarse(std::int64_t key, std::uint64_t from, std::uint64_t to,
                                  const StoredSamples::RangeSummary& piece, bool startsBucket, bool endsStretch) {
    const auto pointOf = [&](std::uint64_t position) {
        return store_.pointAt(position, settleCursor_.at(store_.times(), position));
    };
    if (startsBucket) {
        // A run soon holds the most coarse buckets (from 1000 S/s on within
        // 3.2 s) and keeps that many to its end: their storage is taken at
        // once, less than doubling would end with and without its copies
        // and fresh pages on the way.
        if (coarseBuckets.capacity() == 0) {
            coarseBuckets.reserve(kMaxCoarseBuckets + 1);
        }
        coarseBuckets.emplace_back();
    }
    SampleBucket& into = coarseBuckets.back();
    const bool lower = startsBucket || piece.minimum < into.minPoint.value;
    const bool higher = startsBucket || piece.maximum > into.maxPoint.value;
    if (startsBucket) {
        into.key = key;
        into.count = piece.sums.count;
        into.sum = piece.sums.sum;
        into.sumSquares = piece.sums.sumSquares;
        into.mean = piece.sums.mean;
        into.m2 = piece.sums.m2;
        into.gap = piece.gap;
        into.alarm = piece.alarm;
        into.firstPoint = pointOf(from);
    } else {
        into.mergeStatistics(piece.sums.count, piece.sums.mean, piece.sums.m2, piece.sums.sum, piece.sums.sumSquares);
        into.gap = into.gap || piece.gap;
        into.alarm = into.alarm || piece.alarm;
    }
    // Points in the order of their positions, so that the cursor moves on.
    const std::uint64_t lowAt = lower ? piece.minimumAt : to;
    const std::uint64_t highAt = higher ? piece.maximumAt : to;
    if (lower && higher && highAt < lowAt) {
        into.maxPoint = pointOf(highAt);
        into.minPoint = pointOf(lowAt);
    } else {
        if (lower) {
            into.minPoint = pointOf(lowAt);
        }
        if (higher) {
            into.maxPoint = pointOf(highAt);
        }
    }
    if (endsStretch) {
        into.lastPoint = pointOf(to - 1);
    }
    if (!startsBucket) {
        return;
    }
    while (coarseBuckets.size() > kMaxCoarseBuckets) {
        halveCoarseResolution();
    }
    setCoarseEnd();
}

std::int64_t ChannelLiveState::coarseEndAt(std::int64_t key) const {
    return (key / coarseBucketMs + 1) * coarseBucketMs;
}

void ChannelLiveState::setCoarseEnd() {
    coarseEndKey_ = coarseEndAt(coarseBuckets.back().key);
}

SeriesPoint ChannelLiveState::windowExtreme(bool largest) const {
    const std::uint64_t end = store_.endPosition();
    const std::uint64_t oldest = windowEnd_ - windowCount;
    std::uint64_t best = oldest;
    double bestValue = store_.value(oldest);
    const auto walk = [&](std::uint64_t from, std::uint64_t to) {
        for (std::uint64_t p = from; p < to; ++p) {
            const double v = store_.value(p);
            if (largest ? v > bestValue : v < bestValue) {
                best = p;
                bestValue = v;
            }
        }
    };
    // The queue holds the settled pieces after the one the window's first
    // bucket is in; the samples of that piece, and those not settled yet,
    // are read one by one.
    if (windowHeadBucket_ >= settledBuckets_ || pieceStarts_.empty()) {
        walk(oldest + 1, windowEnd_);
    } else {
        const std::uint64_t pieceEnd = pieceStarts_.size() > 1 ? pieceStarts_[1] : settledBuckets_;
        walk(oldest + 1, std::min(bucketStart(pieceEnd), windowEnd_));
        const RingQueue<BucketExtreme>& queue = largest ? windowMaxima_ : windowMinima_;
        if (!queue.empty() && queue.front().bucket > windowHeadBucket_) {
            const double v = queue.front().value;
            if (largest ? v > bestValue : v < bestValue) {
                best = queue.front().at;
                bestValue = v;
            }
        }
        const std::uint64_t unsettled = settledBuckets_ < closed_.endPosition() ? bucketStart(settledBuckets_)
                                                                                : open_.start;
        walk(std::max(unsettled, oldest + 1), windowEnd_);
    }
    if (best == end - 1) {
        return store_.pointAt(best, newestTime_);
    }
    // The point lies in the window: its time is found from the window's
    // oldest run on rather than by a search over every run.
    SampleTimes::Cursor cursor = windowCursor_;
    return store_.pointAt(best, cursor.at(store_.times(), best));
}

void ChannelLiveState::setFrontKey(std::int64_t key) {
    frontKey_ = key;
    trimAbove_ = static_cast<double>(key) + 1.0;
}

// Drops the buckets, and the samples, before the latest keep-from time: a
// key below key(t) just when t * 1000 reaches frontKey_ + 1.
void ChannelLiveState::trimBuckets() {
    if (!(trimBefore_ * 1000.0 >= trimAbove_)) {
        return;
    }
    const std::int64_t oldestKept = millisecondKey(trimBefore_);
    std::uint64_t first = closed_.frontPosition();
    while (first < closed_.endPosition() && closedKeys_[first] < oldestKept) {
        ++first;
    }
    closed_.dropBefore(first);
    closedKeys_.dropBefore(first);
    setFrontKey(bucketKey(firstBucket()));
    store_.dropBefore(bucketStart(firstBucket()));
    groups_.dropBefore(firstBucket() / kGroupBuckets);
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
    store_.clear();
    // Bucket numbers go on from a whole group, so that groups stay aligned.
    const std::uint64_t next = (closed_.endPosition() + kGroupBuckets) / kGroupBuckets * kGroupBuckets;
    closed_.restartAt(next);
    closedKeys_.restartAt(next);
    groups_.restartAt(next / kGroupBuckets);
    open_ = OpenBucket{};
    settledBuckets_ = next;
    hasPoints_ = false;
    trimBefore_ = -1e300;
    latestTimeAtLeastMargin_ = -1e300;
    windowEnd_ = store_.endPosition();
    windowCursor_ = SampleTimes::Cursor{};
    settleCursor_ = SampleTimes::Cursor{};
    windowHeadBucket_ = next;
    windowHeadEnd_ = kNoEnd;
    windowMinima_.clear();
    windowMaxima_.clear();
    pieceStarts_.clear();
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
    generation_ = newGeneration();
}

std::uint64_t ChannelLiveState::historyFront() const {
    if (!hasPoints_) {
        return store_.endPosition();
    }
    // Points go once the newest is more than a minute later (the newest stays).
    return store_.firstAtOrAfter(newestTime_ - kHistorySeconds, store_.frontPosition(), store_.endPosition() - 1);
}

std::uint64_t ChannelLiveState::bucketEnd(std::uint64_t number) const {
    return number + 1 < endBucket() ? bucketStart(number + 1) : store_.endPosition();
}

std::int64_t ChannelLiveState::bucketKey(std::uint64_t number) const {
    return number < closed_.endPosition() ? closedKeys_[number] : open_.key;
}

std::int64_t ChannelLiveState::bucketKey(std::uint64_t number, SampleTimes::Cursor& /*cursor*/) const {
    return bucketKey(number);
}

BucketSpan ChannelLiveState::bucket(std::uint64_t number) const {
    BucketSpan span;
    span.start = bucketStart(number);
    span.end = bucketEnd(number);
    span.key = bucketKey(number);
    return span;
}

BucketSpan ChannelLiveState::bucket(std::uint64_t number, SampleTimes::Cursor& /*cursor*/) const {
    return bucket(number);
}

std::uint64_t ChannelLiveState::bucketAtOrAfterKey(std::int64_t key) const {
    std::uint64_t low = firstBucket();
    std::uint64_t high = endBucket();
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (bucketKey(middle) < key) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

SampleBucket ChannelLiveState::sampleBucket(std::uint64_t number) const {
    return summarize(bucket(number));
}

SampleBucket ChannelLiveState::summarize(const BucketSpan& span) const {
    const StoredSamples::RangeExtremes extremes = store_.extremes(span.start, span.end);
    const StoredSamples::RangeSums sums = store_.sums(span.start, span.end);
    SampleBucket result;
    result.key = span.key;
    result.count = sums.count;
    result.sum = sums.sum;
    result.sumSquares = sums.sumSquares;
    result.mean = sums.mean;
    result.m2 = sums.m2;
    result.minPoint = store_.point(extremes.minimum);
    result.maxPoint = store_.point(extremes.maximum);
    result.firstPoint = store_.point(span.start);
    result.lastPoint = store_.point(span.end - 1);
    result.gap = store_.anyGap(span.start, span.end);
    result.alarm = store_.anyAlarm(span.start, span.end);
    return result;
}

Moments ChannelLiveState::momentsSince(double from) const {
    Moments result;
    const std::uint64_t end = endBucket();
    std::uint64_t b = bucketAtOrAfterKey(millisecondKey(from));
    if (b < end && bucketKey(b) == millisecondKey(from)) {
        // The bucket that straddles the start: its samples inside count one by one.
        const std::uint64_t stop = bucketEnd(b);
        for (std::uint64_t p = store_.firstAtOrAfter(from, bucketStart(b), stop); p < stop; ++p) {
            result.add(store_.value(p), store_.alarm(p));
        }
        ++b;
    }
    // Whole groups by their statistics, the buckets between them by their samples.
    const std::uint64_t closedEnd = closed_.endPosition();
    std::uint64_t stretch = b < end ? bucketStart(b) : store_.endPosition();
    while (b < end) {
        if (b % kGroupBuckets == 0 && b + kGroupBuckets <= closedEnd) {
            result.merge(rangeMoments(stretch, bucketStart(b)));
            result.merge(groups_[b / kGroupBuckets]);
            b += kGroupBuckets;
            stretch = b < end ? bucketStart(b) : store_.endPosition();
        } else {
            ++b;
        }
    }
    result.merge(rangeMoments(stretch, store_.endPosition()));
    return result;
}

Moments ChannelLiveState::rangeMoments(std::uint64_t from, std::uint64_t to) const {
    if (from >= to) {
        return {};
    }
    const StoredSamples::RangeSums sums = store_.sums(from, to);
    const StoredSamples::RangeExtremes extremes = store_.extremes(from, to);
    return Moments::of(sums.count, sums.mean, sums.m2, sums.sumSquares, store_.value(extremes.minimum),
                       store_.value(extremes.maximum), store_.anyAlarm(from, to));
}

std::uint64_t ChannelLiveState::allocatedBytes() const {
    return store_.allocatedBytes() + closed_.allocatedBytes() + closedKeys_.allocatedBytes() + groups_.allocatedBytes() +
           coarseBuckets.capacity() * sizeof(SampleBucket);
}

// Views.

std::size_t LiveHistory::size() const {
    return static_cast<std::size_t>(state_->store_.endPosition() - state_->historyFront());
}

bool LiveHistory::empty() const {
    // The newest point always stays in the history.
    return !state_->hasPoints_ || state_->store_.empty();
}

SeriesPoint LiveHistory::operator[](std::size_t i) const {
    return state_->store_.point(state_->historyFront() + i);
}

SeriesPoint LiveHistory::back() const {
    const std::uint64_t newest = state_->store_.endPosition() - 1;
    return state_->store_.pointAt(newest, state_->newestTime_);
}

bool LiveWindowExtreme::empty() const {
    return state_->windowCount == 0;
}

SeriesPoint LiveWindowExtreme::front() const {
    return state_->windowExtreme(largest_);
}

std::size_t LiveFineBuckets::size() const {
    return static_cast<std::size_t>(state_->endBucket() - state_->firstBucket());
}

SampleBucket LiveFineBuckets::operator[](std::size_t i) const {
    return state_->sampleBucket(state_->firstBucket() + i);
}

} // namespace tovrin
