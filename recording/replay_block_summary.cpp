/*
 * Condenses a block into its index entry, stretch by stretch, along two paths. Wholly finite
 * stretches join an open run that gathers their extremes; a stretch with a non-finite value closes
 * that run and has its samples compared one by one. Both paths append to the same buffer and share
 * kept_ and gapMark_, so stretches go in sample order. Call nextStretch while stretchesLeft
 * answers true, then finish once, which closes the last run.
 */
#include "recording/replay_block_summary.h"

#include "recording/replay_sample_walk.h"

#include <algorithm>

namespace tovrin::desktop {

ReplayBlockSummary::ReplayBlockSummary(const SampleBlock& block, const ChannelDescriptor& descriptor,
                                       bool gapMark, std::vector<double>& finite)
    : block_(block), reader_(block, descriptor), n_(block.sampleCount()), gapMark_(gapMark) {
    // kept_ never passes from_, so n_ slots hold whatever the stretches write. The pointer taken
    // below goes stale if the vector is reallocated while the summary is in use.
    if (finite.size() < n_) {
        finite.resize(n_);
    }
    finite_ = finite.data();
}

// Every sample is looked at once, by columns: the scale's and the range's
// rules are chosen once per block, and the points are timed only where the
// entry keeps one.
void ReplayBlockSummary::nextStretch() {
    const std::uint64_t count = std::min<std::uint64_t>(SampleColumns::kLength, n_ - from_);
    if (const std::optional<bool> alarm = reader_.readFiniteValues(from_, count, finite_ + kept_, columns_)) {
        finiteStretch(count, *alarm);
    } else {
        // The mixed path compares with minimum_ and maximum_, which lack the open run's extremes
        // until it closes.
        closeRun();
        mixedStretch(count);
    }
    from_ += count;
}

void ReplayBlockSummary::finiteStretch(std::uint64_t count, bool alarm) {
    // Reads kept_ and gapMark_ as they stood before this stretch, so both change only after last_
    // is taken.
    const auto keep = [&](std::uint64_t k) {
        return Kept{from_ + k, finite_[kept_ + k], k == 0 && gapMark_, alarm && overRange(from_ + k)};
    };
    if (kept_ == 0) {
        first_ = keep(0);
    }
    if (!run_) {
        run_ = FiniteRun{from_, kept_, gapMark_, false, {}};
    }
    run_->alarm = run_->alarm || alarm;
    run_->lanes.add(finite_ + kept_, count);
    last_ = keep(count - 1);
    hasGap_ = hasGap_ || gapMark_;
    anyOverRange_ = anyOverRange_ || alarm;
    kept_ += count;
    gapMark_ = false;
}

void ReplayBlockSummary::mixedStretch(std::uint64_t count) {
    reader_.readColumns(from_, count, columns_);
    for (std::uint64_t k = 0; k < count; ++k) {
        const std::uint8_t marks = columns_.marks[k];
        if ((marks & SampleMarks::finite) == 0) {
            gapMark_ = true;
            continue;
        }
        const Kept point{from_ + k, columns_.value[k], gapMark_, (marks & SampleMarks::alarm) != 0};
        // With samples NaN, 3, 1 and nothing kept before, 3 becomes first, minimum and maximum and
        // carries the gap; 1 then replaces the minimum without one.
        if (kept_ == 0) {
            first_ = minimum_ = maximum_ = point;
        } else if (point.value < minimum_.value) {
            minimum_ = point;
        } else if (point.value > maximum_.value) {
            maximum_ = point;
        }
        last_ = point;
        hasGap_ = hasGap_ || gapMark_;
        anyOverRange_ = anyOverRange_ || point.overRange;
        finite_[kept_++] = point.value;
        gapMark_ = false;
    }
}

void ReplayBlockSummary::closeRun(bool last) {
    if (!run_) {
        return;
    }
    const ValueExtremes extremes = run_->lanes.extremes();
    const auto keep = [&](std::uint64_t k) {
        const std::uint64_t i = run_->from + k;
        return Kept{i, finite_[run_->offset + k], k == 0 && run_->gap, run_->alarm && overRange(i)};
    };
    const Kept low = keep(extremes.lowest);
    const Kept high = keep(extremes.highest);
    // Offset 0 means no finite value came before the run, so there are no extremes to compare
    // with. Still open at the end, such a run holds all the finite values.
    if (run_->offset == 0) {
        minimum_ = low;
        maximum_ = high;
        if (last) {
            sum_ = run_->lanes.sum();
        }
    } else {
        minimum_ = low.value < minimum_.value ? low : minimum_;
        maximum_ = high.value > maximum_.value ? high : maximum_;
    }
    run_.reset();
}

bool ReplayBlockSummary::finish(std::uint64_t channelFirstSampleIndex, ReplayBlockEntry& entry) {
    closeRun(true);
    entry.hasGap = entry.hasGap || hasGap_;
    entry.overRange = entry.overRange || anyOverRange_;
    entry.count = kept_;
    // Leaves the points and mean untouched and avoids dividing by zero; an empty block still
    // answers true.
    if (entry.count == 0) {
        return n_ == 0;
    }
    const ReplayTiming timing = replayTiming(block_, channelFirstSampleIndex);
    const auto pointOf = [&timing](const Kept& kept) {
        return replayPoint(timing.at(kept.i), kept.value, kept.gap, kept.overRange);
    };
    entry.first = pointOf(first_);
    entry.last = pointOf(last_);
    entry.minimum = pointOf(minimum_);
    entry.maximum = pointOf(maximum_);
    entry.mean = (sum_ ? *sum_ : laneSumOf(finite_, entry.count)) / static_cast<double>(entry.count);
    return entry.count == n_;
}

} // namespace tovrin::desktop
