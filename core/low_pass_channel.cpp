#include "core/low_pass_channel.h"

#include "core/block_sample_reader.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace tovrin {

SampleRate decimatedRate(SampleRate rate, std::uint64_t d) {
    if (rate.denominator > std::numeric_limits<std::uint64_t>::max() / d) {
        const std::uint64_t g = std::gcd(rate.numerator, rate.denominator);
        rate = SampleRate{rate.numerator / g, rate.denominator / g};
    }
    if (rate.denominator > std::numeric_limits<std::uint64_t>::max() / d) {
        return SampleRate{rate.numerator / d, rate.denominator};
    }
    return SampleRate{rate.numerator, rate.denominator * d};
}

SampleBlockPtr lowPassChannelBlock(const LowPassChannelSpec& spec, LowPassChannelState state,
                                   const SampleBlock& block, const ChannelDescriptor& input) {
    if (!sameSampleRate(block.rate, spec.rate)) {
        throw std::runtime_error("Filter input rate changed");
    }
    const std::uint64_t first = block.firstIndex;
    const std::uint64_t n = block.sampleCount();
    if (n > std::numeric_limits<std::uint64_t>::max() - first) {
        throw std::runtime_error("Invalid filter source block");
    }
    if ((state.nextIndex && *state.nextIndex != first) || (block.flags & SampleFlags::gap) != 0) {
        state.lowPass.primed = false;
        state.pendingFlags = SampleFlags::gap;
    }
    state.nextIndex = first + n;

    const std::uint64_t d = spec.divisor;
    const ChannelScale& scale = input.scale;
    const BlockSampleReader reader(block, input);
    // Most blocks hold nothing over range; only those that do are tested
    // sample by sample, since the flag belongs to the next kept sample.
    const bool mayBeOverRange = reader.anyOverRange(0, n);
    const bool deviceInvalid = (block.flags & SampleFlags::deviceInvalid) != 0;
    RealSamples kept;
    kept.reserve(static_cast<std::size_t>(n / d + 1));
    std::uint32_t flags = 0;
    std::optional<std::uint64_t> firstKept;
    // Offset of the next input index that is a multiple of the divisor.
    std::uint64_t nextKept = (d - first % d) % d;
    for (std::uint64_t i = 0; i < n; ++i) {
        state.pendingFlags |= block.flags;
        const double x = reader.scaleInput(i);
        const double v = applyScale(scale, x);
        double y = std::numeric_limits<double>::quiet_NaN();
        if (deviceInvalid || !std::isfinite(v)) {
            state.lowPass.primed = false;
            state.pendingFlags |= SampleFlags::invalidValue;
        } else {
            y = state.lowPass.step(v);
            if (mayBeOverRange && reader.overRange(i, x)) {
                state.pendingFlags |= SampleFlags::overRange;
            }
        }
        if (i != nextKept) {
            continue;
        }
        nextKept += d;
        const std::uint64_t index = first + i;
        if (state.nextOutputIndex && index / d < *state.nextOutputIndex) {
            continue; // already produced; its flags go to the next kept sample
        }
        kept.push_back((state.pendingFlags & SampleFlags::invalidValue) != 0
                           ? std::numeric_limits<double>::quiet_NaN()
                           : y);
        flags |= state.pendingFlags;
        state.pendingFlags = 0;
        if (!firstKept) {
            firstKept = i;
        }
    }
    if (!firstKept) {
        return nullptr;
    }
    const std::uint64_t outputFirst = (first + *firstKept) / d;
    state.nextOutputIndex = outputFirst + kept.size();

    auto out = std::make_shared<SampleBlock>();
    out->channelId = spec.outputId;
    out->firstIndex = outputFirst;
    out->rate = decimatedRate(block.rate, d);
    out->flags = flags;
    out->values = std::move(kept);
    out->deviceTimeMs = block.deviceTimeMs;
    if (block.timeAnchor) {
        out->timeAnchor = sampleTimestamp(block, *firstKept);
    }
    if (block.samplePeriod) {
        out->samplePeriod = *block.samplePeriod * static_cast<double>(d);
    }
    state.notice = (flags & SampleFlags::invalidValue) != 0 ? "低通输入存在无效样点" : "";
    return out;
}

} // namespace tovrin
