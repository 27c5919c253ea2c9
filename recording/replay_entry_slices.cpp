/*
 * Gathers the statistics of a block's points for a time window. walkEntry goes over the block
 * once, feeding the same points to the whole, the window and, in longer blocks, the slices;
 * walkSliceWindow goes over a single slice again for a window edge that cuts it. Both place slices
 * by sample index, so samples that yield no point do not shift the slices after them.
 */
#include "recording/replay_entry_slices.h"

#include "recording/replay_sample_walk.h"

#include <algorithm>

namespace tovrin::desktop {

ReplayEntryWalk walkEntry(const SampleBlock& block, const ChannelDescriptor& channel,
                          std::uint64_t channelFirstSampleIndex, double from, double to) {
    ReplayEntryWalk walked;
    const std::uint64_t count = block.sampleCount();
    const bool sliced = count > kSliceSamples;
    auto slices = std::make_shared<ReplayEntrySlices>();
    if (sliced) {
        // Rounds up: 20000 samples give (20000 + 8191) / 8192 = 3 slices, the last holding 3616.
        slices->slices.resize(static_cast<std::size_t>((count + kSliceSamples - 1) / kSliceSamples));
    }
    bool ordered = true;
    double previousTime = 0.0;
    bool gapMark = false; // statistics take no gap marks
    walkReplayPoints(block, channel, channelFirstSampleIndex, gapMark,
                     [&](const SeriesPoint& point, std::uint64_t i, double) {
                         // Must come before the point joins whole, whose count of 0 marks the
                         // first point, with no earlier time to compare; equal times still count
                         // as ordered.
                         ordered = ordered && (walked.whole.count == 0 || point.time >= previousTime);
                         previousTime = point.time;
                         walked.whole.add(point);
                         if (point.time >= from && point.time <= to) {
                             walked.window.add(point);
                         }
                         if (sliced) {
                             ReplaySliceSummary& slice =
                                 slices->slices[static_cast<std::size_t>(i / kSliceSamples)];
                             if (slice.statistics.count == 0) {
                                 slice.firstTime = point.time;
                             }
                             slice.lastTime = point.time;
                             slice.statistics.add(point);
                         }
                     });
    // Once times go back, a slice's first and last times need not bound its points, so the slices
    // are dropped while both totals stand.
    if (sliced && ordered) {
        walked.slices = std::move(slices);
    }
    return walked;
}

RangeAccumulator walkSliceWindow(const SampleBlock& block, const ChannelDescriptor& channel,
                                 std::uint64_t channelFirstSampleIndex, std::size_t slice, double from,
                                 double to) {
    RangeAccumulator window;
    const std::uint64_t begin = static_cast<std::uint64_t>(slice) * kSliceSamples;
    bool gapMark = false;
    walkReplayPointsIn(block, channel, channelFirstSampleIndex, begin,
                       begin + sliceSampleCount(block.sampleCount(), slice), gapMark,
                       [&](const SeriesPoint& point, std::uint64_t, double) {
                           if (point.time >= from && point.time <= to) {
                               window.add(point);
                           }
                       });
    return window;
}

std::uint64_t sliceSampleCount(std::uint64_t count, std::size_t slice) {
    const std::uint64_t begin = static_cast<std::uint64_t>(slice) * kSliceSamples;
    // Tested first because the unsigned count - begin would wrap: with 20000 samples, slice 3
    // begins at 24576 and holds 0.
    return begin >= count ? 0 : std::min(kSliceSamples, count - begin);
}

} // namespace tovrin::desktop
