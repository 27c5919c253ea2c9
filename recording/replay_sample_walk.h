#pragma once

// The one per-sample walk of replay: every computation that reads a block's
// samples (indexing, and the queries of the replay view) takes its points
// from here, so that scale input, engineering value, replay time, gap and
// over-range are worked out by one rule.

#include "core/channel_descriptor.h"
#include "core/sample_block.h"
#include "core/series_point.h"
#include "recording/replay_index.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace tovrin::desktop {

// Sample i of a block as replay sees it: the input of the channel's scale (the
// stored value, or the companion's microvolts for a voltage-input scale) and
// the engineering value (non-finite when the input is).
struct ReplaySampleValue {
    double input = 0.0;
    double value = 0.0;
};

inline ReplaySampleValue replaySampleValue(const SampleBlock& block, const ChannelScale& scale, std::uint64_t i,
                                           double stored) {
    const double input = scale.voltageInput ? block.scaleInput(i, scale) : stored;
    return {input, std::isfinite(input) ? applyScale(scale, input) : input};
}

inline bool replaySampleOverRange(const SampleBlock& block, const ChannelDescriptor& channel, double stored,
                                  double input) {
    return channelOverRange(channel, stored) || block.isOverRange(channel.scale, input);
}

inline SeriesPoint replayPoint(double time, double value, bool gapMark, bool overRange) {
    return SeriesPoint{time, value, static_cast<std::uint8_t>(gapMark ? 1 : 0),
                       static_cast<std::uint8_t>(overRange ? 1 : 0)};
}

// Calls onPoint(point, i, stored) for each sample i from `begin` up to `end`
// (both within the block) whose engineering value is finite, in order; stored
// is the sample as recorded (a raw code or an f64). A sample whose value is
// not finite only sets gapMark; each point carries gapMark and clears it. The
// loop is instantiated once per sample kind.
template <typename OnPoint>
void walkReplayPointsIn(const SampleBlock& block, const ChannelDescriptor& channel,
                        std::uint64_t channelFirstSampleIndex, std::uint64_t begin, std::uint64_t end,
                        bool& gapMark, OnPoint&& onPoint) {
    const ChannelScale& scale = channel.scale;
    const ReplayTiming timing = replayTiming(block, channelFirstSampleIndex);
    std::visit(
        [&](const auto& samples) {
            for (std::uint64_t i = begin; i < end; ++i) {
                const double stored = static_cast<double>(samples[i]);
                const auto [input, value] = replaySampleValue(block, scale, i, stored);
                if (!std::isfinite(value)) {
                    gapMark = true;
                    continue;
                }
                const SeriesPoint point =
                    replayPoint(timing.at(i), value, gapMark, replaySampleOverRange(block, channel, stored, input));
                gapMark = false;
                onPoint(point, i, stored);
            }
        },
        block.values);
}

// The walk above over every sample of the block.
template <typename OnPoint>
void walkReplayPoints(const SampleBlock& block, const ChannelDescriptor& channel,
                      std::uint64_t channelFirstSampleIndex, bool& gapMark, OnPoint&& onPoint) {
    walkReplayPointsIn(block, channel, channelFirstSampleIndex, 0, block.sampleCount(), gapMark,
                       std::forward<OnPoint>(onPoint));
}

// Every point of a block as the walk above makes them, after those already
// in `points`; the walk starts with the gap mark of the block's entry.
inline void appendReplayPoints(const SampleBlock& block, const ChannelDescriptor& channel,
                               std::uint64_t channelFirstSampleIndex, bool entryGapMark,
                               std::vector<SeriesPoint>& points) {
    points.reserve(points.size() + static_cast<std::size_t>(block.sampleCount()));
    walkReplayPoints(block, channel, channelFirstSampleIndex, entryGapMark,
                     [&points](const SeriesPoint& point, std::uint64_t, double) { points.push_back(point); });
}

// Single samples of a block as the walk above would make them, for a query
// that needs only a few points around a time. A walk sets the gap mark at
// every non-finite value and clears it at every point, so the mark a point at
// sample i carries is the walk's initial mark for i = 0 and otherwise whether
// sample i − 1 is not finite.
class ReplaySampleView {
public:
    ReplaySampleView(const SampleBlock& block, const ChannelDescriptor& channel, std::uint64_t channelFirstSampleIndex,
                     bool initialGapMark)
        : block_(block), channel_(channel), timing_(replayTiming(block, channelFirstSampleIndex)),
          initialGapMark_(initialGapMark) {}

    std::uint64_t count() const { return block_.sampleCount(); }
    double time(std::uint64_t i) const { return timing_.at(i); }
    // Whether time(i) never decreases with i, so that times can be searched.
    bool timesInOrder() const {
        if (timing_.timeAnchor && timing_.samplePeriod) {
            return *timing_.samplePeriod >= 0.0;
        }
        return timing_.rateHz > 0.0;
    }
    double stored(std::uint64_t i) const { return block_.value(i); }
    bool finite(std::uint64_t i) const {
        return std::isfinite(replaySampleValue(block_, channel_.scale, i, stored(i)).value);
    }
    // The point of sample i, which must be finite.
    SeriesPoint point(std::uint64_t i) const {
        const double raw = stored(i);
        const auto [input, value] = replaySampleValue(block_, channel_.scale, i, raw);
        const bool gapMark = i == 0 ? initialGapMark_ : !finite(i - 1);
        return replayPoint(time(i), value, gapMark, replaySampleOverRange(block_, channel_, raw, input));
    }

private:
    const SampleBlock& block_;
    const ChannelDescriptor& channel_;
    ReplayTiming timing_;
    bool initialGapMark_;
};

} // namespace tovrin::desktop
