#pragma once

#include "core/channel_scale.h"
#include "core/sample_flags.h"
#include "core/sample_rate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tovrin {

// The samples of a block: raw 24-bit codes (or digital states 0/1), or doubles
// (engineering, calculated, or a companion's electrical values).
using RawSamples = std::vector<std::int32_t>;
using RealSamples = std::vector<double>;
using SampleValues = std::variant<RawSamples, RealSamples>;

struct SampleBlock;
using SampleBlockPtr = std::shared_ptr<const SampleBlock>;

// An immutable run of consecutive samples of one channel. Created once, then
// only handled through SampleBlockPtr; a stage that changes flags makes a new
// block (withFlags) and never touches the first one.
struct SampleBlock {
    std::string channelId;
    std::uint64_t firstIndex = 0;
    SampleRate rate = kDefaultSampleRate;
    std::uint32_t flags = 0;
    SampleValues values;
    std::optional<double> timeAnchor;       // seconds of the first sample on the acquisition time base
    std::optional<std::uint32_t> deviceTimeMs;
    std::optional<double> samplePeriod;     // measured seconds between samples
    SampleBlockPtr companion;               // voltage companion of a raw bridge block, may be null

    std::uint64_t sampleCount() const;
    bool holdsRawCodes() const { return values.index() == 0; }

    // Sample i as a double; out_of_range when i is not below the count.
    double value(std::uint64_t i) const;

    // The input the given scale transforms for sample i: the companion's
    // nanovolts as microvolts for a voltage-input scale (NaN without one),
    // otherwise the block's own value.
    double scaleInput(std::uint64_t i, const ChannelScale& scale) const;

    // Whether the scale input x of this block is over range for the scale.
    bool isOverRange(const ChannelScale& scale, double x) const;
};

// A copy of every field of the block (the same companion pointer) with new flags.
SampleBlockPtr withFlags(const SampleBlock& block, std::uint32_t flags);

// Time of sample i in seconds. Throws runtime_error "Sample period requires
// time anchor", "Sample index overflow", "Invalid sample period", "Invalid
// sample timestamp", or invalid_argument "Invalid sample rate".
double sampleTimestamp(const SampleBlock& block, std::uint64_t i);

} // namespace tovrin
