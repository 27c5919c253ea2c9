// The whole recorded series of one channel of the open recording, as the
// replay displays plot it.

#include "desktop/controller/controller.h"

#include "core/channel_scale.h"
#include "core/sample_flags.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tovrin::desktop {

namespace {

// What carries over from one block of the channel to the next.
struct SeriesWalk {
    const ChannelDescriptor& channel;
    std::vector<SeriesPoint>& points;
    std::vector<double>* rawValues;
    // Index of the first sample in the first block walked. It is the zero of the time axis for
    // blocks without a time anchor.
    std::optional<std::uint64_t> firstIndex;
    std::optional<std::uint64_t> expectedIndex;
    bool broken = false; // a non-finite sample came since the last point

    // Blocks must come in recording order. With a first block at index 1000 holding 100 samples,
    // expectedIndex becomes 1100; a next block at 1150 then opens with a gap, and without an
    // anchor its first point lies 150 samples after the origin.
    void add(const SampleBlock& block) {
        if (!firstIndex) {
            firstIndex = block.firstIndex;
        }
        const bool startsWithGap = (expectedIndex && *expectedIndex != block.firstIndex) ||
                                   (block.flags & SampleFlags::gap) != 0;
        const std::uint64_t count = block.sampleCount();
        for (std::uint64_t i = 0; i < count; ++i) {
            const double input = block.scaleInput(i, channel.scale);
            // A non-finite input bypasses the scale and is dropped by the check below, as is a
            // finite input whose scaled value is not finite.
            const double value = std::isfinite(input) ? applyScale(channel.scale, input) : input;
            if (!std::isfinite(value)) {
                broken = true;
                continue;
            }
            SeriesPoint point;
            point.time = block.timeAnchor ? sampleTimestamp(block, i)
                                          : samplesToSeconds(block.rate, block.firstIndex + i - *firstIndex);
            point.value = value;
            // If the first sample of a block after a gap is itself dropped, broken passes the gap
            // on to the next finite sample, so the break in the curve is not lost.
            point.gap = (i == 0 && startsWithGap) || broken ? 1 : 0;
            const double raw = block.value(i);
            point.overRange = channelOverRange(channel, raw) || block.isOverRange(channel.scale, input) ? 1 : 0;
            points.push_back(point);
            // Pushed together with the point, so entry k of both vectors is the same sample even
            // when samples are dropped.
            if (rawValues != nullptr) {
                rawValues->push_back(raw);
            }
            broken = false;
        }
        // Dropped samples count as recorded here, so they do not look like missing indices to the
        // next block.
        expectedIndex = block.firstIndex + count;
    }
};

} // namespace

// An unknown channel yields an empty series, and rawValues is emptied in that case too.
std::vector<SeriesPoint> Controller::replayPoints(const std::string& channelId, std::vector<double>* rawValues) const {
    if (rawValues != nullptr) {
        rawValues->clear();
    }
    std::vector<SeriesPoint> points;
    const ChannelDescriptor* channel = replayChannels_.find(channelId);
    if (channel == nullptr) {
        return points;
    }
    SeriesWalk walk{*channel, points, rawValues, std::nullopt, std::nullopt, false};
    const auto visitor = [&](const SampleBlockPtr& block) {
        if (block->channelId == channelId) {
            walk.add(*block);
        }
    };
    if (replayArchive_ != nullptr) {
        replayArchive_->visit(visitor);
    } else {
        std::for_each(replayBlocks_.begin(), replayBlocks_.end(), visitor);
    }
    return points;
}

} // namespace tovrin::desktop
