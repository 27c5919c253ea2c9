#include "core/block_sample_reader.h"

#include "core/sample_flags.h"

#include <cmath>
#include <limits>

namespace tovrin {
namespace {

bool scaleNeverOverRange(const ChannelScale& scale) {
    const double inf = std::numeric_limits<double>::infinity();
    return !scaleOverRange(scale, inf) && !scaleOverRange(scale, -inf) &&
           !scaleOverRange(scale, std::numeric_limits<double>::quiet_NaN());
}

// The block, once sampleTimestamp has accepted its first and last sample.
const SampleBlock& checkedTimes(const SampleBlock& block, std::uint64_t first, std::uint64_t last) {
    sampleTimestamp(block, first);
    sampleTimestamp(block, last);
    return block;
}

} // namespace

BlockSampleReader::BlockSampleReader(const SampleBlock& block, const ChannelDescriptor& channel)
    : block_(&block), channel_(&channel), voltageInput_(channel.scale.voltageInput) {
    if (const auto* raw = std::get_if<RawSamples>(&block.values)) {
        raw_ = raw->data();
    } else {
        real_ = std::get<RealSamples>(block.values).data();
    }
    const SampleBlock* companion = block.companion.get();
    if (voltageInput_ && companion && companion->sampleCount() >= block.sampleCount()) {
        if (const auto* raw = std::get_if<RawSamples>(&companion->values)) {
            companionRaw_ = raw->data();
        } else {
            companionReal_ = std::get<RealSamples>(companion->values).data();
        }
    }
    const ChannelScale& scale = channel.scale;
    if (scale.valid) {
        scaling_ = scale.points.empty() || scale.referenceFrequencyHz ? Scaling::Linear : Scaling::Table;
        factor_ = scale.factor;
        offset_ = scale.offset;
    }
    rawLimit_ = channelRawLimit(channel);
    if (scale.valid && !scale.referenceFrequencyHz) {
        if (scale.outputRange && *scale.outputRange > 0.0) {
            rangeRule_ = RangeRule::OutputRange;
            outputRange_ = *scale.outputRange;
            zeroShift_ = scale.offset - scale.baseOffset;
        } else if (!scale.points.empty()) {
            rangeRule_ = RangeRule::TableInputs;
            lowestInput_ = scale.points.front().first;
            highestInput_ = scale.points.back().first;
        }
    }
    flagOverRange_ = (scale.points.empty() && (block.flags & SampleFlags::overRange) != 0) ||
                     (scale.voltageInput && companion && (companion->flags & SampleFlags::overRange) != 0);
}

bool BlockSampleReader::anyOverRange(std::uint64_t from, std::uint64_t to) const {
    double largest = 0.0;
    for (std::uint64_t i = from; i < to; ++i) {
        const double magnitude = std::fabs(rawValue(i));
        largest = magnitude > largest ? magnitude : largest; // NaN is never over a limit
    }
    if (channelOverRange(*channel_, largest) || channelOverRange(*channel_, -largest)) {
        return true;
    }
    const ChannelScale& scale = channel_->scale;
    if (scaleNeverOverRange(scale)) {
        return from < to && block_->isOverRange(scale, 0.0);
    }
    for (std::uint64_t i = from; i < to; ++i) {
        if (block_->isOverRange(scale, scaleInput(i))) {
            return true;
        }
    }
    return false;
}

BlockClock::BlockClock(const SampleBlock& block, std::uint64_t first, std::uint64_t last)
    : BlockClock(checkedTimes(block, first, last)) {}

BlockClock::BlockClock(const SampleBlock& block) {
    if (block.samplePeriod) {
        kind_ = Kind::Period;
        origin_ = std::bit_cast<std::uint64_t>(block.timeAnchor.value_or(0.0));
        step_ = *block.samplePeriod;
    } else {
        kind_ = block.timeAnchor ? Kind::Anchor : Kind::Index;
        origin_ = block.timeAnchor ? std::bit_cast<std::uint64_t>(*block.timeAnchor) : block.firstIndex;
        step_ = sampleRateHz(block.rate);
    }
}

BlockClock BlockClock::unchecked(const SampleBlock& block) {
    return BlockClock(block);
}

} // namespace tovrin
