#pragma once

// An entry's block cut into slices of a fixed number of samples, each with
// the statistics of its finite points: a window whose edge cuts the block
// merges the slices it covers and walks only the samples of the slice its
// edge lies in, however long the block. Made by one walk of the whole block,
// which gives the entry's exact statistics too.

#include "core/channel_descriptor.h"
#include "core/sample_block.h"
#include "recording/replay_range_accumulator.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tovrin::desktop {

struct ReplayBlockEntry;

// Samples of a block per slice: a cut slice is walked in a small fraction of
// a millisecond, and an hour of a 38.4 kS/s channel keeps about 17,000.
inline constexpr std::uint64_t kSliceSamples = 8192;

struct ReplaySliceSummary {
    RangeAccumulator statistics; // of the slice's finite points; count 0 when it has none
    double firstTime = 0.0;      // of its first finite point
    double lastTime = 0.0;       // of its last finite point
};

// Slice k holds samples k × kSliceSamples up to the next slice's first.
struct ReplayEntrySlices {
    std::vector<ReplaySliceSummary> slices;
};

// What one walk of a whole entry's block gives.
struct ReplayEntryWalk {
    RangeAccumulator whole;  // every point
    RangeAccumulator window; // the points whose time lies in [from, to]
    // Null for a block of one slice or whose times go back somewhere.
    std::shared_ptr<const ReplayEntrySlices> slices;
};

// Walks every sample of the entry's block once, as the statistics of a
// range walk them.
ReplayEntryWalk walkEntry(const SampleBlock& block, const ChannelDescriptor& channel,
                          std::uint64_t channelFirstSampleIndex, double from, double to);

// The points of slice `slice` of the block whose time lies in [from, to].
RangeAccumulator walkSliceWindow(const SampleBlock& block, const ChannelDescriptor& channel,
                                 std::uint64_t channelFirstSampleIndex, std::size_t slice, double from,
                                 double to);

// The samples slice `slice` of a block of `count` samples holds.
std::uint64_t sliceSampleCount(std::uint64_t count, std::size_t slice);

} // namespace tovrin::desktop
