#include "core/block_sample_reader.h"

#include "core/processor_features.h"
#include "core/sample_flags.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// fma(factor, x, offset) of every finite input, the input itself otherwise,
// with the instruction at hand (several lanes at a time). Nothing else in
// here may multiply and add: the compiler may fuse those for this target.
__attribute__((target("fma"))) void fusedLinearColumn(std::uint64_t count, double factor, double offset,
                                                      const double* input, double* value) {
    for (std::uint64_t k = 0; k < count; ++k) {
        const double x = input[k];
        value[k] = std::isfinite(x) ? std::fma(factor, x, offset) : x;
    }
}

// Largest sample count timesOf counts in doubles (the counter's type), and
// the first integer from which not every one is a double.
constexpr std::uint64_t kCountableSamples = std::numeric_limits<std::int32_t>::max();
constexpr std::uint64_t kWholeDoubles = std::uint64_t{1} << 53;

// BlockClock::timeOf of samples numbered first, first + 1, ... as doubles
// (whole numbers, so each is what timeOf converts), the kind chosen once.
// Inlined into each target below; the loops vectorise with the target's
// register width. Only element-wise operations: nothing here may be fused.
template <BlockClock::Kind kind>
[[gnu::always_inline]] inline void countedTimesOf(double first, double anchor, double step,
                                                  std::uint64_t count, double* times) {
    const auto n = static_cast<std::int32_t>(count);
    for (std::int32_t k = 0; k < n; ++k) {
        const double number = first + static_cast<double>(k);
        if constexpr (kind == BlockClock::Kind::Period) {
            times[k] = anchor + step * number;
        } else if constexpr (kind == BlockClock::Kind::Anchor) {
            times[k] = anchor + number / step;
        } else {
            times[k] = number / step;
        }
    }
}

[[gnu::always_inline]] inline void countedTimesBody(BlockClock::Kind kind, double first, double anchor,
                                                    double step, std::uint64_t count, double* times) {
    switch (kind) {
    case BlockClock::Kind::Period:
        countedTimesOf<BlockClock::Kind::Period>(first, anchor, step, count, times);
        break;
    case BlockClock::Kind::Anchor:
        countedTimesOf<BlockClock::Kind::Anchor>(first, anchor, step, count, times);
        break;
    case BlockClock::Kind::Index:
    default:
        countedTimesOf<BlockClock::Kind::Index>(first, anchor, step, count, times);
        break;
    }
}

void countedTimes(BlockClock::Kind kind, double first, double anchor, double step, std::uint64_t count,
                  double* times) {
    countedTimesBody(kind, first, anchor, step, count, times);
}

// Four lanes at a time; AVX without fused multiply-add, so that the compiler
// cannot fuse the period's multiply and add.
__attribute__((target("avx"))) void countedTimesAvx(BlockClock::Kind kind, double first, double anchor,
                                                    double step, std::uint64_t count, double* times) {
    countedTimesBody(kind, first, anchor, step, count, times);
}

} // namespace

BlockSampleReader::BlockSampleReader(const SampleBlock& block, const ChannelDescriptor& channel)
    : block_(&block), channel_(&channel), voltageInput_(channel.scale.voltageInput) {
    if (const auto* raw = std::get_if<RawSamples>(&block.values)) {
        raw_ = raw->data();
    } else {
        real_ = std::get<RealSamples>(block.values).data();
    }
    readable_ = block.sampleCount();
    const SampleBlock* companion = block.companion.get();
    if (voltageInput_ && companion && companion->sampleCount() < readable_) {
        readable_ = companion->sampleCount();
    }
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

void BlockSampleReader::readColumns(std::uint64_t from, std::uint64_t count, SampleColumns& out) const {
    // rawValue of each, with the kind of samples chosen once.
    if (raw_) {
        const std::int32_t* codes = raw_ + from;
        for (std::uint64_t k = 0; k < count; ++k) {
            out.raw[k] = static_cast<double>(codes[k]);
        }
    } else {
        std::copy_n(real_ + from, count, out.raw);
    }
    const double* input = out.raw;
    if (voltageInput_) {
        for (std::uint64_t k = 0; k < count; ++k) {
            out.voltageInput[k] = scaleInput(from + k);
        }
        input = out.voltageInput;
    }
    scaleColumn(count, input, out.value);
    switch (rangeRule_) {
    case RangeRule::OutputRange:
        markColumn<RangeRule::OutputRange>(count, input, out);
        break;
    case RangeRule::TableInputs:
        markColumn<RangeRule::TableInputs>(count, input, out);
        break;
    case RangeRule::None:
    default:
        markColumn<RangeRule::None>(count, input, out);
        break;
    }
}

void BlockSampleReader::scaleColumn(std::uint64_t count, const double* input, double* value) const {
    switch (scaling_) {
    case Scaling::PassThrough:
        scaleColumnBy<Scaling::PassThrough>(count, input, value);
        break;
    case Scaling::Linear:
        // A fused multiply-add rounds once whoever computes it, so the
        // instruction gives the same bits as std::fma without it.
        if (processorHasFusedMultiplyAdd()) {
            fusedLinearColumn(count, factor_, offset_, input, value);
        } else {
            scaleColumnBy<Scaling::Linear>(count, input, value);
        }
        break;
    case Scaling::Table:
    default:
        scaleColumnBy<Scaling::Table>(count, input, value);
        break;
    }
}

template <BlockSampleReader::Scaling kind>
void BlockSampleReader::scaleColumnBy(std::uint64_t count, const double* input, double* value) const {
    for (std::uint64_t k = 0; k < count; ++k) {
        const double x = input[k];
        value[k] = std::isfinite(x) ? scaled<kind>(x) : x;
    }
}

template <BlockSampleReader::RangeRule rule>
void BlockSampleReader::markColumn(std::uint64_t count, const double* input, SampleColumns& out) const {
    const double limit = rawLimit_;
    // Every test is taken for every sample and the results combined bit by
    // bit, without branches, in lanes as wide as the doubles, then narrowed
    // to bytes: both loops take several samples at a time. The tests have no
    // side effects, so the marks are the same as the short-circuit rule's. A
    // magnitude of at most the largest double is std::isfinite (NaN fails
    // every ordered comparison).
    std::uint64_t wide[SampleColumns::kLength];
    std::uint64_t k = 0;
#if defined(__SSE2__)
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    const __m128d largest = _mm_set1_pd(std::numeric_limits<double>::max());
    const __m128d rawLimit = _mm_set1_pd(limit);
    const __m128d flagged = _mm_castsi128_pd(_mm_set1_epi64x(flagOverRange_ ? -1 : 0));
    const __m128d finiteMark = _mm_castsi128_pd(_mm_set1_epi64x(SampleMarks::finite));
    const __m128d inputMark = _mm_castsi128_pd(_mm_set1_epi64x(SampleMarks::inputOverRange));
    const __m128d alarmMark = _mm_castsi128_pd(_mm_set1_epi64x(SampleMarks::alarm));
    for (; k + 2 <= count; k += 2) {
        const __m128d value = _mm_loadu_pd(out.value + k);
        const __m128d finite = _mm_cmple_pd(_mm_and_pd(value, magnitude), largest);
        const __m128d inputOver = _mm_cmpgt_pd(_mm_and_pd(_mm_loadu_pd(out.raw + k), magnitude), rawLimit);
        __m128d byScale = _mm_setzero_pd();
        if constexpr (rule == RangeRule::OutputRange) {
            // !std::isfinite(d) || |d| > range: a magnitude not at most the
            // largest double (NaN included) is not finite.
            const __m128d shifted =
                _mm_and_pd(_mm_sub_pd(value, _mm_set1_pd(zeroShift_)), magnitude);
            byScale = _mm_or_pd(_mm_cmpnle_pd(shifted, largest), _mm_cmpgt_pd(shifted, _mm_set1_pd(outputRange_)));
        } else if constexpr (rule == RangeRule::TableInputs) {
            const __m128d x = _mm_loadu_pd(input + k);
            byScale = _mm_or_pd(_mm_cmplt_pd(x, _mm_set1_pd(lowestInput_)), _mm_cmpgt_pd(x, _mm_set1_pd(highestInput_)));
        }
        const __m128d alarm = _mm_and_pd(finite, _mm_or_pd(inputOver, _mm_or_pd(flagged, byScale)));
        const __m128d marks = _mm_or_pd(_mm_and_pd(finite, finiteMark),
                                        _mm_or_pd(_mm_and_pd(inputOver, inputMark), _mm_and_pd(alarm, alarmMark)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(wide + k), _mm_castpd_si128(marks));
    }
#endif
    const std::uint64_t flaggedBit = flagOverRange_ ? 1U : 0U;
    for (; k < count; ++k) {
        const double value = out.value[k];
        const std::uint64_t finite = std::fabs(value) <= std::numeric_limits<double>::max() ? 1U : 0U;
        const std::uint64_t inputOver = std::fabs(out.raw[k]) > limit ? 1U : 0U;
        const std::uint64_t byScale = overRangeBy<rule>(input[k], value) ? 1U : 0U;
        const std::uint64_t alarm = finite & (inputOver | flaggedBit | byScale);
        wide[k] = (finite * SampleMarks::finite) | (inputOver * SampleMarks::inputOverRange) |
                  (alarm * SampleMarks::alarm);
    }
    for (k = 0; k < count; ++k) {
        out.marks[k] = static_cast<std::uint8_t>(wide[k]);
    }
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

void BlockClock::timesOf(std::uint64_t from, std::uint64_t count, double* times) const {
    // The sample numbers are counted up in doubles where every one of them is
    // a whole double (below 2^53) and the count fits the counting type: then
    // each is exactly the converted integer, and the lanes divide or multiply
    // as the scalar rule does, so the times are the same bits.
    const std::uint64_t base = kind_ == Kind::Index ? origin_ : 0;
    const bool countable = count <= kCountableSamples && from <= kWholeDoubles &&
                           base <= kWholeDoubles - from && count <= kWholeDoubles - from - base;
    if (countable) {
        const double first = static_cast<double>(base + from);
        const double anchor = std::bit_cast<double>(origin_);
        if (processorHasAvx()) {
            countedTimesAvx(kind_, first, anchor, step_, count, times);
        } else {
            countedTimes(kind_, first, anchor, step_, count, times);
        }
        return;
    }
    switch (kind_) {
    case Kind::Period:
        for (std::uint64_t k = 0; k < count; ++k) {
            times[k] = timeOf(Kind::Period, origin_, step_, from + k);
        }
        break;
    case Kind::Anchor:
        for (std::uint64_t k = 0; k < count; ++k) {
            times[k] = timeOf(Kind::Anchor, origin_, step_, from + k);
        }
        break;
    case Kind::Index:
    default:
        for (std::uint64_t k = 0; k < count; ++k) {
            times[k] = timeOf(Kind::Index, origin_, step_, from + k);
        }
        break;
    }
}

BlockClock BlockClock::unchecked(const SampleBlock& block) {
    return BlockClock(block);
}

} // namespace tovrin
