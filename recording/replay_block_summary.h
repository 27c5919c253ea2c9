#pragma once

// The summary of one block's samples for its index entry, taken stretch by
// stretch: its first, last and extreme points, the count and mean of its
// finite values, its flags and the gap mark it leaves. The finite values are
// kept aside for their spread, which wants the mean first. Two blocks'
// summaries can advance side by side, so that the chains of additions each
// keeps overlap.

#include "core/block_sample_reader.h"
#include "core/channel_descriptor.h"
#include "core/sample_block.h"
#include "core/value_lanes.h"
#include "recording/replay_index.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tovrin::desktop {

class ReplayBlockSummary {
public:
    // `gapMark` is the channel's running mark before the block. `finite`
    // receives the block's finite values from its start; it only grows, so
    // that it is never filled before use.
    ReplayBlockSummary(const SampleBlock& block, const ChannelDescriptor& descriptor, bool gapMark,
                       std::vector<double>& finite);

    // Whether every sample can be read: a companion shorter than its block cannot.
    bool readable() const { return reader_.readableCount() >= n_; }
    bool stretchesLeft() const { return from_ < n_; }
    void nextStretch();

    // After the last stretch: the entry's points, count, flags and mean, each
    // point timed from the channel's first sample index; answers whether
    // every engineering value was finite.
    bool finish(std::uint64_t channelFirstSampleIndex, ReplayBlockEntry& entry);
    // The channel's running gap mark after the block.
    bool gapMark() const { return gapMark_; }
    const double* finiteValues() const { return finite_; }

private:
    struct Kept {
        std::uint64_t i = 0;
        double value = 0.0;
        bool gap = false;
        bool overRange = false;
    };
    // Stretches whose every value is finite join a run, whose extremes are
    // taken in stretch by stretch as its values are made: the first of its
    // smallest and largest values, replacing the block's only when beyond
    // them when it ends. Only a run's first sample can follow a gap, and a
    // sample is looked at again for its range only where the run has one
    // over range.
    struct FiniteRun {
        std::uint64_t from = 0;   // the block's sample of its first value
        std::uint64_t offset = 0; // where its values begin in the finite values
        bool gap = false;
        bool alarm = false;
        RunningExtremes lanes;
    };

    bool overRange(std::uint64_t i) const { return reader_.overRange(i, reader_.scaleInput(i)); }
    void finiteStretch(std::uint64_t count, bool alarm);
    void mixedStretch(std::uint64_t count);
    // The last close also takes the sum of the values where its run holds them all.
    void closeRun(bool last = false);

    const SampleBlock& block_;
    const BlockSampleReader reader_;
    const std::uint64_t n_;
    std::uint64_t from_ = 0;
    double* finite_ = nullptr;
    std::uint64_t kept_ = 0;
    bool gapMark_ = false;
    bool hasGap_ = false;
    bool anyOverRange_ = false;
    Kept first_;
    Kept last_;
    Kept minimum_;
    Kept maximum_;
    std::optional<FiniteRun> run_;
    std::optional<double> sum_;
    SampleColumns columns_;
};

} // namespace tovrin::desktop
