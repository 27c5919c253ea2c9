/*
 * Turns times into sample positions and counts, and cuts blocks at such positions. The functions
 * share no state; a slice leaves its source unchanged and takes its companion through the same
 * cut.
 */
#include "engine/task_recorder_window.h"

#include <cmath>
#include <variant>

namespace tovrin {

std::uint64_t firstSampleAtOrAfter(const SampleBlock& block, double t) {
    std::uint64_t low = 0;
    std::uint64_t high = block.sampleCount();
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        // For times 0, 1, 2, 3 and t = 1.5, middle 2 lowers high to 2, then middle 1 raises low to
        // 2, the answer.
        if (sampleTimestamp(block, middle) < t) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

std::uint64_t wholeSamplesWithin(double seconds, double rateHz) {
    // Far above a double's rounding error for the sample counts a buffer can
    // hold, far below the step between the times a user can set.
    constexpr double kWholeSampleTolerance = 1e-6;
    const double samples = seconds * rateHz;
    // Zero, negative, NaN and infinite products stop here, since converting the last three to an
    // unsigned integer would be undefined.
    if (!(samples > 0.0) || !std::isfinite(samples)) {
        return 0;
    }
    const double nearest = std::round(samples);
    // 2.5 samples lie 0.5 from the nearest whole number, so they are floored to 2.
    const bool whole = std::abs(samples - nearest) <= kWholeSampleTolerance;
    return static_cast<std::uint64_t>(whole ? nearest : std::floor(samples));
}

// The caller must keep from <= to <= the sample count; the iterators below are not checked.
SampleBlockPtr sliceBlock(const SampleBlockPtr& block, std::uint64_t from, std::uint64_t to) {
    const std::uint64_t count = block->sampleCount();
    if (from == 0 && to == count) {
        return block;
    }
    auto cut = std::make_shared<SampleBlock>();
    cut->channelId = block->channelId;
    cut->firstIndex = block->firstIndex + from;
    cut->rate = block->rate;
    cut->flags = block->flags;
    cut->deviceTimeMs = block->deviceTimeMs;
    cut->samplePeriod = block->samplePeriod;
    if (block->timeAnchor) {
        cut->timeAnchor = sampleTimestamp(*block, from);
    }
    cut->values = std::visit(
        [from, to](const auto& samples) -> SampleValues {
            using Samples = std::decay_t<decltype(samples)>;
            return Samples(samples.begin() + static_cast<std::ptrdiff_t>(from),
                           samples.begin() + static_cast<std::ptrdiff_t>(to));
        },
        block->values);
    // Equal lengths make the same positions valid in both blocks.
    if (block->companion && block->companion->sampleCount() == count) {
        cut->companion = sliceBlock(block->companion, from, to);
    }
    return cut;
}

} // namespace tovrin
