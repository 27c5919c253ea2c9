#include "core/block_sample_reader.h"

#include "core/code_range.h"
#include "core/processor_features.h"
#include "core/sample_flags.h"

#include <algorithm>
#include <immintrin.h>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace tovrin {
namespace {

bool hasNonFallingInputs(const std::vector<ScalePoint>& points) {
    if (points.size() < 2) {
        return false;
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (!(points[i - 1].first <= points[i].first)) {
            return false;
        }
    }
    return true;
}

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
// with the instruction at hand (several lanes at a time), answering whether
// every value written is finite: a stretch is checked while its values are
// still in registers. Nothing else in here may multiply and add: the
// compiler may fuse those for this target.
__attribute__((target("fma"))) bool fusedLinearColumn(std::uint64_t count, double factor, double offset,
                                                      const double* input, double* value) {
    std::uint64_t refused = 0;
    for (std::uint64_t k = 0; k < count; ++k) {
        const double x = input[k];
        const double v = std::isfinite(x) ? std::fma(factor, x, offset) : x;
        value[k] = v;
        refused |= std::fabs(v) <= std::numeric_limits<double>::max() ? 0U : 1U;
    }
    return refused == 0;
}

// One segment of a point table: applyScale's interpolation of inputs inside
// it, offset + (y0 + (x - x0) * rise / run), with the same roundings. Inlined
// into each target below; AVX without fused multiply-add, so that nothing is fused.
struct SegmentLine {
    double x0;
    double y0;
    double rise;
    double run;
    double offset;
};

[[gnu::always_inline]] inline void segmentColumnBody(const SegmentLine& line, std::uint64_t count,
                                                     const double* input, double* value) {
    for (std::uint64_t k = 0; k < count; ++k) {
        value[k] = line.offset + (line.y0 + (input[k] - line.x0) * line.rise / line.run);
    }
}

void segmentColumn(const SegmentLine& line, std::uint64_t count, const double* input, double* value) {
    segmentColumnBody(line, count, input, value);
}

__attribute__((target("avx"))) void segmentColumnAvx(const SegmentLine& line, std::uint64_t count,
                                                     const double* input, double* value) {
    segmentColumnBody(line, count, input, value);
}

// The same in AVX-512's doubles, where a processor divides eight at once as
// fast as four (the division is each column's bound). No product is added
// to anything, so nothing can be fused.
__attribute__((target("avx512f"))) void segmentColumnAvx512(const SegmentLine& line, std::uint64_t count,
                                                            const double* input, double* value) {
    const __m512d x0 = _mm512_set1_pd(line.x0);
    const __m512d y0 = _mm512_set1_pd(line.y0);
    const __m512d rise = _mm512_set1_pd(line.rise);
    const __m512d run = _mm512_set1_pd(line.run);
    const __m512d offset = _mm512_set1_pd(line.offset);
    std::uint64_t k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m512d scaled = _mm512_mul_pd(_mm512_sub_pd(_mm512_loadu_pd(input + k), x0), rise);
        _mm512_storeu_pd(value + k, _mm512_add_pd(offset, _mm512_add_pd(y0, _mm512_div_pd(scaled, run))));
    }
    segmentColumnBody(line, count - k, input + k, value + k);
}

// A voltage companion's nanovolts as the microvolts a voltage-input scale
// takes, each divided by 1000 as SampleBlock::scaleInput divides it.
[[gnu::always_inline]] inline void microvoltsBody(const double* nanovolts, std::uint64_t count,
                                                  double* microvolts) {
    for (std::uint64_t k = 0; k < count; ++k) {
        microvolts[k] = nanovolts[k] / 1000.0;
    }
}

void microvoltsOf(const double* nanovolts, std::uint64_t count, double* microvolts) {
    microvoltsBody(nanovolts, count, microvolts);
}

__attribute__((target("avx"))) void microvoltsAvx(const double* nanovolts, std::uint64_t count,
                                                  double* microvolts) {
    microvoltsBody(nanovolts, count, microvolts);
}

__attribute__((target("avx512f"))) void microvoltsAvx512(const double* nanovolts, std::uint64_t count,
                                                         double* microvolts) {
    const __m512d thousand = _mm512_set1_pd(1000.0);
    std::uint64_t k = 0;
    for (; k + 8 <= count; k += 8) {
        _mm512_storeu_pd(microvolts + k, _mm512_div_pd(_mm512_loadu_pd(nanovolts + k), thousand));
    }
    microvoltsBody(nanovolts + k, count - k, microvolts + k);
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

// The marks of samples four at a time, in lanes as wide as the doubles:
// every test is taken for every sample and the results combined bit by bit,
// without branches. The tests have no side effects, so the marks are those
// of markColumn's short-circuit rule; a magnitude of at most the largest
// double is std::isfinite (NaN fails every ordered comparison). Written once
// and built for the baseline instruction set (two halves per step) and for
// AVX2 (one step). Returns how many samples it marked: the rest of the count
// is left to the scalar rule.
using Lanes = double __attribute__((vector_size(32)));
using LaneBits = std::int64_t __attribute__((vector_size(32)));

struct MarkLimits {
    double raw;
    double zeroShift;
    double outputRange;
    double lowestInput;
    double highestInput;
    bool flagged;
};
enum class LaneRule : std::uint8_t { None, OutputRange, TableInputs };

// The lanes' rule of a reader's range rule, whose values have the same names.
template <typename RangeRule>
constexpr LaneRule laneRuleOf(RangeRule rule) {
    return rule == RangeRule::OutputRange   ? LaneRule::OutputRange
           : rule == RangeRule::TableInputs ? LaneRule::TableInputs
                                            : LaneRule::None;
}

// No function here takes or gives lanes (which the baseline's calling
// convention passes differently): they are loaded and their magnitudes taken
// by copies of their bits. The marks of samples k to k + 3.
[[gnu::always_inline]] inline void groupMarks(LaneRule rule, const MarkLimits& limits, const double* values,
                                              const double* raws, const double* inputs, std::uint64_t k,
                                              LaneBits& marks) {
    constexpr double largest = std::numeric_limits<double>::max();
    constexpr std::int64_t magnitudeBits = std::numeric_limits<std::int64_t>::max();
    const LaneBits flagged = LaneBits{} - (limits.flagged ? 1 : 0);
    LaneBits bits;
    Lanes value;
    Lanes magnitude;
    std::memcpy(&value, values + k, sizeof value);
    std::memcpy(&bits, values + k, sizeof bits);
    bits &= magnitudeBits;
    std::memcpy(&magnitude, &bits, sizeof magnitude);
    const LaneBits finite = magnitude <= largest;
    std::memcpy(&bits, raws + k, sizeof bits);
    bits &= magnitudeBits;
    std::memcpy(&magnitude, &bits, sizeof magnitude);
    const LaneBits inputOver = magnitude > limits.raw;
    LaneBits byScale{};
    if (rule == LaneRule::OutputRange) {
        // !std::isfinite(d) || |d| > range
        const Lanes shifted = value - limits.zeroShift;
        std::memcpy(&bits, &shifted, sizeof bits);
        bits &= magnitudeBits;
        std::memcpy(&magnitude, &bits, sizeof magnitude);
        byScale = ~(magnitude <= largest) | (magnitude > limits.outputRange);
    } else if (rule == LaneRule::TableInputs) {
        Lanes x;
        std::memcpy(&x, inputs + k, sizeof x);
        byScale = (x < limits.lowestInput) | (x > limits.highestInput);
    }
    const LaneBits alarm = finite & (inputOver | flagged | byScale);
    marks = (finite & SampleMarks::finite) | (inputOver & SampleMarks::inputOverRange) | (alarm & SampleMarks::alarm);
}

[[gnu::always_inline]] inline std::uint64_t markLanesBody(LaneRule rule, const MarkLimits& limits,
                                                          std::uint64_t count, const double* values,
                                                          const double* raws, const double* inputs,
                                                          std::uint64_t* wide) {
    std::uint64_t k = 0;
    for (; k + 4 <= count; k += 4) {
        LaneBits marks;
        groupMarks(rule, limits, values, raws, inputs, k, marks);
        std::memcpy(wide + k, &marks, sizeof marks);
    }
    return k;
}

std::uint64_t markLanes(LaneRule rule, const MarkLimits& limits, std::uint64_t count,
                        const double* values, const double* raws, const double* inputs, std::uint64_t* wide) {
    return markLanesBody(rule, limits, count, values, raws, inputs, wide);
}

__attribute__((target("avx2"))) std::uint64_t markLanesAvx2(LaneRule rule, const MarkLimits& limits,
                                                            std::uint64_t count, const double* values,
                                                            const double* raws, const double* inputs,
                                                            std::uint64_t* wide) {
    return markLanesBody(rule, limits, count, values, raws, inputs, wide);
}

// The marks of samples in fours combined: those every one has (every) and
// those any one has (any). Returns how many samples it took in.
struct CombinedMarks {
    std::uint64_t every = ~std::uint64_t{0};
    std::uint64_t any = 0;
};

[[gnu::always_inline]] inline std::uint64_t combineLanesBody(LaneRule rule, const MarkLimits& limits,
                                                             std::uint64_t count, const double* values,
                                                             const double* raws, const double* inputs,
                                                             CombinedMarks& combined) {
    LaneBits every = LaneBits{} - 1;
    LaneBits any{};
    std::uint64_t k = 0;
    for (; k + 4 <= count; k += 4) {
        LaneBits marks;
        groupMarks(rule, limits, values, raws, inputs, k, marks);
        every &= marks;
        any |= marks;
    }
    std::int64_t everyLane[4];
    std::int64_t anyLane[4];
    std::memcpy(everyLane, &every, sizeof everyLane);
    std::memcpy(anyLane, &any, sizeof anyLane);
    combined.every = static_cast<std::uint64_t>(everyLane[0] & everyLane[1] & everyLane[2] & everyLane[3]);
    combined.any = static_cast<std::uint64_t>(anyLane[0] | anyLane[1] | anyLane[2] | anyLane[3]);
    return k;
}

std::uint64_t combineLanes(LaneRule rule, const MarkLimits& limits, std::uint64_t count, const double* values,
                           const double* raws, const double* inputs, CombinedMarks& combined) {
    return combineLanesBody(rule, limits, count, values, raws, inputs, combined);
}

__attribute__((target("avx2"))) std::uint64_t combineLanesAvx2(LaneRule rule, const MarkLimits& limits,
                                                               std::uint64_t count, const double* values,
                                                               const double* raws, const double* inputs,
                                                               CombinedMarks& combined) {
    return combineLanesBody(rule, limits, count, values, raws, inputs, combined);
}

// Whether every one of count inputs (count above 0) is finite, and if so
// their smallest and largest (either zero where both are).
bool finiteRange(const double* input, std::uint64_t count, double& low, double& high) {
    bool all = true;
    low = input[0];
    high = input[0];
    for (std::uint64_t k = 0; k < count; ++k) {
        const double x = input[k];
        all = all && std::fabs(x) <= std::numeric_limits<double>::max();
        low = x < low ? x : low;
        high = x > high ? x : high;
    }
    return all;
}

// The same eight inputs a step, in two sets of four lanes. The minimum and
// maximum instructions give the second operand where the first is not
// beyond it (NaN among them), so only a finite run's range is used.
__attribute__((target("avx2"))) bool finiteRangeAvx2(const double* input, std::uint64_t count, double& low,
                                                     double& high) {
    const __m256d largest = _mm256_set1_pd(std::numeric_limits<double>::max());
    const __m256d magnitudeBits = _mm256_castsi256_pd(_mm256_set1_epi64x(std::numeric_limits<std::int64_t>::max()));
    __m256d finite = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    __m256d lows[2] = {_mm256_set1_pd(input[0]), _mm256_set1_pd(input[0])};
    __m256d highs[2] = {lows[0], lows[0]};
    std::uint64_t k = 0;
    for (; k + 8 <= count; k += 8) {
        for (std::uint64_t set = 0; set < 2; ++set) {
            const __m256d v = _mm256_loadu_pd(input + k + 4 * set);
            finite = _mm256_and_pd(finite, _mm256_cmp_pd(_mm256_and_pd(v, magnitudeBits), largest, _CMP_LE_OQ));
            lows[set] = _mm256_min_pd(v, lows[set]);
            highs[set] = _mm256_max_pd(v, highs[set]);
        }
    }
    double lowLanes[4];
    double highLanes[4];
    _mm256_storeu_pd(lowLanes, _mm256_min_pd(lows[0], lows[1]));
    _mm256_storeu_pd(highLanes, _mm256_max_pd(highs[0], highs[1]));
    bool all = _mm256_movemask_pd(finite) == 0xF;
    low = lowLanes[0];
    high = highLanes[0];
    for (std::uint64_t lane = 1; lane < 4; ++lane) {
        low = lowLanes[lane] < low ? lowLanes[lane] : low;
        high = highLanes[lane] > high ? highLanes[lane] : high;
    }
    for (; k < count; ++k) {
        const double x = input[k];
        all = all && std::fabs(x) <= std::numeric_limits<double>::max();
        low = x < low ? x : low;
        high = x > high ? x : high;
    }
    return all;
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
        scaling_ = scale.points.empty() || scale.referenceFrequencyHz ? Scaling::Linear
                   : hasNonFallingInputs(scale.points)                 ? Scaling::SortedTable
                                                                       : Scaling::Table;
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
    neverAlarmed_ = rangeRule_ == RangeRule::None && !flagOverRange_ &&
                    !(rawLimit_ < std::numeric_limits<double>::infinity());
}

const double* BlockSampleReader::rawColumn(std::uint64_t from, std::uint64_t count, double* column,
                                           bool copied) const {
    // rawValue of each, with the kind of samples chosen once.
    if (raw_) {
        const std::int32_t* codes = raw_ + from;
        for (std::uint64_t k = 0; k < count; ++k) {
            column[k] = static_cast<double>(codes[k]);
        }
        return column;
    }
    if (!copied) {
        return real_ + from;
    }
    std::copy_n(real_ + from, count, column);
    return column;
}

const double* BlockSampleReader::scaleInputs(std::uint64_t from, std::uint64_t count, const double* raw,
                                             double* voltage) const {
    if (!voltageInput_) {
        return raw;
    }
    // scaleInput of each, with the companion's kind chosen once.
    if (companionReal_) {
        if (processorHasAvx512()) {
            microvoltsAvx512(companionReal_ + from, count, voltage);
        } else if (processorHasAvx()) {
            microvoltsAvx(companionReal_ + from, count, voltage);
        } else {
            microvoltsOf(companionReal_ + from, count, voltage);
        }
    } else if (companionRaw_) {
        const std::int32_t* nanovolts = companionRaw_ + from;
        for (std::uint64_t k = 0; k < count; ++k) {
            voltage[k] = static_cast<double>(nanovolts[k]) / 1000.0;
        }
    } else {
        for (std::uint64_t k = 0; k < count; ++k) {
            voltage[k] = scaleInput(from + k);
        }
    }
    return voltage;
}

void BlockSampleReader::readColumns(std::uint64_t from, std::uint64_t count, SampleColumns& out) const {
    const double* input = scaleInputs(from, count, rawColumn(from, count, out.raw, true), out.voltageInput);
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

std::optional<bool> BlockSampleReader::readFiniteValues(std::uint64_t from, std::uint64_t count, double* value,
                                                        SampleColumns& scratch) const {
    if (raw_ && scaling_ == Scaling::SortedTable && rangeRule_ == RangeRule::TableInputs && count != 0) {
        return readTableStretch(from, count, value, scratch);
    }
    const double* raw = rawColumn(from, count, scratch.raw, false);
    const double* input = scaleInputs(from, count, raw, scratch.voltageInput);
    if (neverAlarmed_ && scaling_ == Scaling::Linear && processorHasFusedMultiplyAdd()) {
        return fusedLinearColumn(count, factor_, offset_, input, value) ? std::optional<bool>(false)
                                                                        : std::nullopt;
    }
    scaleColumn(count, input, value);
    return finiteStretchAlarm(count, input, raw, value);
}

// Where a stretch's inputs share a segment, the segment's line gives values
// in the order of their inputs (each of its steps rounds monotonically, and
// none makes NaN of finite operands without doing so at an end too), so the
// values of the smallest and largest input decide whether every value is
// finite. The inputs' range then decides whether any lies outside the table,
// and the codes' range whether any passes the limit: the samples need not be
// marked one by one.
std::optional<bool> BlockSampleReader::readTableStretch(std::uint64_t from, std::uint64_t count, double* value,
                                                        SampleColumns& scratch) const {
    const double* input = voltageInput_ ? scaleInputs(from, count, nullptr, scratch.voltageInput)
                                        : rawColumn(from, count, scratch.raw, true);
    const OneSegment segment = sortedTableColumn(count, input, value);
    if (!segment.taken) {
        const double* raw = voltageInput_ ? rawColumn(from, count, scratch.raw, true) : input;
        return finiteStretchAlarm(count, input, raw, value);
    }
    if (!segment.endsFinite) {
        return std::nullopt;
    }
    const CodeRange codes = codeRangeOf(raw_ + from, count);
    const double largestRaw =
        std::max(std::fabs(static_cast<double>(codes.low)), std::fabs(static_cast<double>(codes.high)));
    return flagOverRange_ || largestRaw > rawLimit_ || segment.low < lowestInput_ || segment.high > highestInput_;
}

std::optional<bool> BlockSampleReader::finiteStretchAlarm(std::uint64_t count, const double* input,
                                                          const double* raw, const double* value) const {
    if (neverAlarmed_) {
        double low = 0.0;
        double high = 0.0;
        const bool finite = count == 0 || (processorHasAvx2() ? finiteRangeAvx2(value, count, low, high)
                                                              : finiteRange(value, count, low, high));
        return finite ? std::optional<bool>(false) : std::nullopt;
    }
    std::uint8_t every = SampleMarks::finite;
    std::uint8_t any = 0;
    switch (rangeRule_) {
    case RangeRule::OutputRange:
        combineMarks<RangeRule::OutputRange>(count, input, raw, value, every, any);
        break;
    case RangeRule::TableInputs:
        combineMarks<RangeRule::TableInputs>(count, input, raw, value, every, any);
        break;
    case RangeRule::None:
    default:
        combineMarks<RangeRule::None>(count, input, raw, value, every, any);
        break;
    }
    if ((every & SampleMarks::finite) == 0) {
        return std::nullopt;
    }
    return (any & SampleMarks::alarm) != 0;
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
    case Scaling::SortedTable:
        sortedTableColumn(count, input, value);
        break;
    case Scaling::Table:
    default:
        scaleColumnBy<Scaling::Table>(count, input, value);
        break;
    }
}

// applyScale's interpolation with the same arithmetic: in a table whose
// inputs never fall, the first point above x is the one after every point at
// or below it, so counting those finds the segment without branching.
BlockSampleReader::OneSegment BlockSampleReader::sortedTableColumn(std::uint64_t count, const double* input,
                                                                   double* value) const {
    const std::vector<ScalePoint>& points = channel_->scale.points;
    const std::size_t n = points.size();
    const double offset = channel_->scale.offset;
    const auto segmentEnd = [&points, n](double x) {
        std::size_t upper = 0;
        for (std::size_t i = 0; i < n; ++i) {
            upper += points[i].first <= x ? 1U : 0U;
        }
        return std::clamp<std::size_t>(upper, 1, n - 1);
    };
    // A slow signal's column mostly lies in one segment: when every input is
    // finite and the smallest and largest share a segment, so do all between
    // them, and the column is interpolated with that segment's ends in lanes.
    double low = 0.0;
    double high = 0.0;
    const bool finite = count != 0 && (processorHasAvx2() ? finiteRangeAvx2(input, count, low, high)
                                                          : finiteRange(input, count, low, high));
    if (finite) {
        const std::size_t end = segmentEnd(low);
        if (end == segmentEnd(high) && points[end].first != points[end - 1].first) {
            const auto& [x0, y0] = points[end - 1];
            const auto& [x1, y1] = points[end];
            const SegmentLine line{x0, y0, y1 - y0, x1 - x0, offset};
            if (processorHasAvx512()) {
                segmentColumnAvx512(line, count, input, value);
            } else if (processorHasAvx()) {
                segmentColumnAvx(line, count, input, value);
            } else {
                segmentColumn(line, count, input, value);
            }
            const double ends[2] = {low, high};
            double endValues[2];
            segmentColumn(line, 2, ends, endValues);
            constexpr double largest = std::numeric_limits<double>::max();
            return OneSegment{true, low, high,
                              std::fabs(endValues[0]) <= largest && std::fabs(endValues[1]) <= largest};
        }
    }
    for (std::uint64_t k = 0; k < count; ++k) {
        const double x = input[k];
        if (!std::isfinite(x)) {
            value[k] = x;
            continue;
        }
        std::size_t upper = 0;
        for (std::size_t i = 0; i < n; ++i) {
            upper += points[i].first <= x ? 1U : 0U;
        }
        const std::size_t end = std::clamp<std::size_t>(upper, 1, n - 1);
        const auto& [x0, y0] = points[end - 1];
        const auto& [x1, y1] = points[end];
        const double along = x1 == x0 ? std::numeric_limits<double>::quiet_NaN()
                                      : y0 + (x - x0) * (y1 - y0) / (x1 - x0);
        value[k] = offset + along;
    }
    return OneSegment{};
}

template <BlockSampleReader::Scaling kind>
void BlockSampleReader::scaleColumnBy(std::uint64_t count, const double* input, double* value) const {
    for (std::uint64_t k = 0; k < count; ++k) {
        const double x = input[k];
        value[k] = std::isfinite(x) ? scaled<kind>(x) : x;
    }
}

template <BlockSampleReader::RangeRule rule>
std::uint8_t BlockSampleReader::sampleMarks(double input, double raw, double value) const {
    const std::uint64_t finite = std::fabs(value) <= std::numeric_limits<double>::max() ? 1U : 0U;
    const std::uint64_t inputOver = std::fabs(raw) > rawLimit_ ? 1U : 0U;
    const std::uint64_t byScale = overRangeBy<rule>(input, value) ? 1U : 0U;
    const std::uint64_t flagged = flagOverRange_ ? 1U : 0U;
    const std::uint64_t alarm = finite & (inputOver | flagged | byScale);
    return static_cast<std::uint8_t>((finite * SampleMarks::finite) | (inputOver * SampleMarks::inputOverRange) |
                                     (alarm * SampleMarks::alarm));
}

template <BlockSampleReader::RangeRule rule>
void BlockSampleReader::markColumn(std::uint64_t count, const double* input, SampleColumns& out) const {
    const MarkLimits limits{rawLimit_, zeroShift_, outputRange_, lowestInput_, highestInput_, flagOverRange_};
    std::uint64_t wide[SampleColumns::kLength];
    const std::uint64_t done = processorHasAvx2()
                                   ? markLanesAvx2(laneRuleOf(rule), limits, count, out.value, out.raw, input, wide)
                                   : markLanes(laneRuleOf(rule), limits, count, out.value, out.raw, input, wide);
    for (std::uint64_t k = done; k < count; ++k) {
        wide[k] = sampleMarks<rule>(input[k], out.raw[k], out.value[k]);
    }
    for (std::uint64_t k = 0; k < count; ++k) {
        out.marks[k] = static_cast<std::uint8_t>(wide[k]);
    }
}

template <BlockSampleReader::RangeRule rule>
void BlockSampleReader::combineMarks(std::uint64_t count, const double* input, const double* raw,
                                     const double* value, std::uint8_t& every, std::uint8_t& any) const {
    const MarkLimits limits{rawLimit_, zeroShift_, outputRange_, lowestInput_, highestInput_, flagOverRange_};
    CombinedMarks combined;
    const std::uint64_t done =
        processorHasAvx2() ? combineLanesAvx2(laneRuleOf(rule), limits, count, value, raw, input, combined)
                           : combineLanes(laneRuleOf(rule), limits, count, value, raw, input, combined);
    if (done != 0) {
        every &= static_cast<std::uint8_t>(combined.every);
        any |= static_cast<std::uint8_t>(combined.any);
    }
    for (std::uint64_t k = done; k < count; ++k) {
        const std::uint8_t marks = sampleMarks<rule>(input[k], raw[k], value[k]);
        every &= marks;
        any |= marks;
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
