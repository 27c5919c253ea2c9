#pragma once

#include "core/channel_descriptor.h"
#include "core/sample_block.h"

#include <bit>
#include <cstdint>

namespace tovrin {

// Reads one block's samples the way the derived channels need them, giving
// exactly what SampleBlock::value, SampleBlock::scaleInput, channelOverRange
// and SampleBlock::isOverRange give, with their per-sample dispatch taken out
// of the loops that run for every sample of every derived channel.
class BlockSampleReader {
public:
    BlockSampleReader(const SampleBlock& block, const ChannelDescriptor& channel);

    // SampleBlock::value of sample i (i below the block's count).
    double rawValue(std::uint64_t i) const {
        return raw_ ? static_cast<double>(raw_[i]) : real_[i];
    }

    // SampleBlock::scaleInput of sample i with the channel's scale.
    double scaleInput(std::uint64_t i) const {
        if (!voltageInput_) {
            return rawValue(i);
        }
        if (companionRaw_) {
            return static_cast<double>(companionRaw_[i]) / 1000.0;
        }
        if (companionReal_) {
            return companionReal_[i] / 1000.0;
        }
        return block_->scaleInput(i, channel_->scale); // no or a short companion
    }

    // Whether sample i, with scale input x, is over range.
    bool overRange(std::uint64_t i, double x) const;

    // Whether any sample in [from, to) is over range. The channel's limit is
    // a limit on the magnitude of the raw value, so the largest magnitude
    // decides; a scale that finds neither infinity nor NaN over its range is
    // never over range, leaving only what the block's own flags say.
    bool anyOverRange(std::uint64_t from, std::uint64_t to) const;

private:
    const SampleBlock* block_;
    const ChannelDescriptor* channel_;
    const std::int32_t* raw_ = nullptr;
    const double* real_ = nullptr;
    bool voltageInput_;
    const std::int32_t* companionRaw_ = nullptr;
    const double* companionReal_ = nullptr;
};

// The times of one block's samples, equal to sampleTimestamp of each. The
// first and last sample of the range are checked by sampleTimestamp itself
// (which throws its errors); a time grows with the sample, so the samples in
// between are then valid as well.
//
// The rule is kept in a form a store of many samples can hold per run of
// samples: a kind and two numbers (the first index as its bits for Index).
class BlockClock {
public:
    enum class Kind : std::uint8_t {
        Period, // anchor + period * i
        Anchor, // anchor + i / hz
        Index,  // (first index + i) / hz
    };

    BlockClock(const SampleBlock& block, std::uint64_t first, std::uint64_t last);
    // The same clock without the checks: at() is then only meaningful for
    // samples that a checked clock of the block covers.
    static BlockClock unchecked(const SampleBlock& block);

    double at(std::uint64_t i) const { return timeOf(kind_, origin_, step_, i); }

    Kind kind() const { return kind_; }
    std::uint64_t origin() const { return origin_; } // the anchor's bits, or the first index
    double step() const { return step_; }            // the period, or the rate in hertz

    // The time of sample i under a rule given by its parts.
    static double timeOf(Kind kind, std::uint64_t origin, double step, std::uint64_t i) {
        switch (kind) {
        case Kind::Period:
            return std::bit_cast<double>(origin) + step * static_cast<double>(i);
        case Kind::Anchor:
            return std::bit_cast<double>(origin) + static_cast<double>(i) / step;
        case Kind::Index:
        default:
            return static_cast<double>(origin + i) / step;
        }
    }

private:
    explicit BlockClock(const SampleBlock& block);

    Kind kind_;
    std::uint64_t origin_;
    double step_;
};

} // namespace tovrin
