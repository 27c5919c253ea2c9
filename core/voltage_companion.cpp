#include "core/voltage_companion.h"

#include "core/code_range.h"
#include "core/processor_features.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <string_view>

namespace tovrin {
namespace {

// Whether `id` is channelId followed by the voltage suffix, compared in
// place: it is asked of every block a scan reads.
bool isVoltageIdOf(std::string_view id, std::string_view channelId) {
    const std::string_view suffix = kVoltageChannelSuffix;
    return id.size() == channelId.size() + suffix.size() && id.starts_with(channelId) && id.ends_with(suffix);
}

// A wider intermediate for the table interpolation (GCC and clang both have it).
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

constexpr std::int32_t kPositiveRail = 8388607;  // at or beyond either rail of the 24-bit range
constexpr std::int32_t kNegativeRail = -8388608;

// Nearest 64-bit integer, halves away from zero; nothing when the value is
// not finite or does not fit (a table from a damaged file must not make the
// conversion undefined).
std::optional<std::int64_t> roundToInt64(double v) {
    const double r = std::round(v);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(r);
}

bool sameOptional(const auto& a, const auto& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

bool sameBits(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) {
        return true;
    }
    std::uint64_t ba = 0;
    std::uint64_t bb = 0;
    std::memcpy(&ba, &a, sizeof a);
    std::memcpy(&bb, &b, sizeof b);
    return ba == bb;
}

// One 64-bit segment's interpolation, value = start ± floor(rise × (code ×
// 256 - origin) / run), for codes inside it, several at a time in lanes of
// doubles. The quotient is first estimated as d × (rise / run), the ratio
// rounded once for the segment and the product once more, so for rise below
// 2^48 (and run below 2^51, so that d and run pass as exact doubles) the
// estimate lies within 1/16 of the true quotient, and its nearest integer q is
// the floor or one above it. With s = q × run rounded, the fused d × rise - s
// and q × run - s are exact (whole numbers below 2^53, as d, the rise and the
// run are whole numbers below 2^51 and the first is at most run plus an ulp
// of s away from zero), so their difference is the exact remainder
// d × rise - q × run, whose sign corrects the estimate. The origin, start and
// value pass as exact doubles as well (below 2^52 in magnitude). Codes beyond
// the segment give meaningless values, never undefined ones.
struct LaneSegment {
    std::int64_t origin = 0;
    std::int64_t start = 0;
    std::uint64_t rise = 0;
    std::uint64_t run = 0;
    bool falling = false;
};

constexpr std::uint64_t kLaneRiseBound = std::uint64_t{1} << 48;
constexpr std::uint64_t kLaneRunBound = std::uint64_t{1} << 51;

// Four codes at a time, with AVX2's fused multiply-add. Returns how many of
// the codes were converted (a multiple of four); the rest is left to the caller.
__attribute__((target("avx2,fma"))) std::size_t segmentLanesAvx2(const LaneSegment& segment,
                                                                 const std::int32_t* codes, std::size_t count,
                                                                 double* nanovolts) {
    const __m256d origin = _mm256_set1_pd(static_cast<double>(segment.origin));
    const __m256d rise = _mm256_set1_pd(static_cast<double>(segment.rise));
    const __m256d run = _mm256_set1_pd(static_cast<double>(segment.run));
    const __m256d ratio = _mm256_set1_pd(static_cast<double>(segment.rise) / static_cast<double>(segment.run));
    const __m256d start = _mm256_set1_pd(static_cast<double>(segment.start));
    const __m256d direction = _mm256_set1_pd(segment.falling ? -1.0 : 1.0);
    const __m256d step = _mm256_set1_pd(256.0);
    const __m256d one = _mm256_set1_pd(1.0);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i code = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i));
        const __m256d d = _mm256_fmsub_pd(_mm256_cvtepi32_pd(code), step, origin); // 0 <= d <= run
        const __m256d estimate =
            _mm256_round_pd(_mm256_mul_pd(d, ratio), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m256d taken = _mm256_mul_pd(estimate, run);
        const __m256d remainder =
            _mm256_sub_pd(_mm256_fmsub_pd(d, rise, taken), _mm256_fmsub_pd(estimate, run, taken));
        const __m256d above = _mm256_cmp_pd(remainder, _mm256_setzero_pd(), _CMP_LT_OQ);
        const __m256d quotient = _mm256_sub_pd(estimate, _mm256_and_pd(above, one));
        _mm256_storeu_pd(nanovolts + i, _mm256_fmadd_pd(direction, quotient, start));
    }
    return i;
}

// The same, eight codes at a time, in AVX-512's doubles.
__attribute__((target("avx512f,avx512vl,avx512dq"))) std::size_t
segmentLanesAvx512(const LaneSegment& segment, const std::int32_t* codes, std::size_t count, double* nanovolts) {
    const __m512d origin = _mm512_set1_pd(static_cast<double>(segment.origin));
    const __m512d rise = _mm512_set1_pd(static_cast<double>(segment.rise));
    const __m512d run = _mm512_set1_pd(static_cast<double>(segment.run));
    const __m512d ratio = _mm512_set1_pd(static_cast<double>(segment.rise) / static_cast<double>(segment.run));
    const __m512d start = _mm512_set1_pd(static_cast<double>(segment.start));
    const __m512d direction = _mm512_set1_pd(segment.falling ? -1.0 : 1.0);
    const __m512d step = _mm512_set1_pd(256.0);
    const __m512d one = _mm512_set1_pd(1.0);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i code = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes + i));
        // (The zero-masked forms: GCC warns of the undefined sources of the plain ones.)
        const __m512d d = _mm512_fmsub_pd(_mm512_maskz_cvtepi32_pd(0xFF, code), step, origin); // 0 <= d <= run
        const __m512d estimate = _mm512_maskz_roundscale_pd(0xFF, _mm512_mul_pd(d, ratio),
                                                            _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m512d taken = _mm512_mul_pd(estimate, run);
        const __m512d remainder =
            _mm512_sub_pd(_mm512_fmsub_pd(d, rise, taken), _mm512_fmsub_pd(estimate, run, taken));
        const __mmask8 above = _mm512_cmp_pd_mask(remainder, _mm512_setzero_pd(), _CMP_LT_OQ);
        const __m512d quotient = _mm512_mask_sub_pd(estimate, above, estimate, one);
        _mm512_storeu_pd(nanovolts + i, _mm512_fmadd_pd(direction, quotient, start));
    }
    return i;
}

} // namespace

bool electricalTableMatchesRate(const DeviceElectricalTable& table, const SampleRate& rate) {
    if (rate.numerator == 0 || rate.denominator == 0) {
        return false;
    }
    const auto msps = roundToInt64(sampleRateHz(rate) * 1000.0);
    return msps && static_cast<std::uint32_t>(*msps) == table.rateMsps;
}

ElectricalTableConversion::ElectricalTableConversion(const DeviceElectricalTable& table) {
    const auto& points = table.points;
    if (points.size() < 2) {
        return;
    }
    firstSegment_[0] = points[0];
    firstSegment_[1] = points[1];
    lastSegment_[0] = points[points.size() - 2];
    lastSegment_[1] = points[points.size() - 1];
    x_.reserve(table.points.size());
    y_.reserve(table.points.size());
    for (const auto& [x, y] : table.points) {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            return;
        }
        const auto xi = roundToInt64(x * 256.0);
        const auto yi = roundToInt64(y * 1000.0);
        if (!xi || !yi || (!x_.empty() && *xi <= x_.back())) {
            return;
        }
        x_.push_back(*xi);
        y_.push_back(*yi);
    }
    segments_.assign(x_.size(), Segment{});
    for (std::size_t k = 1; k < x_.size(); ++k) {
        const Int128 dy = static_cast<Int128>(y_[k]) - y_[k - 1];
        const Int128 dx = static_cast<Int128>(x_[k]) - x_[k - 1];
        const Int128 rise = dy < 0 ? -dy : dy;
        constexpr Int128 largest = std::numeric_limits<std::int64_t>::max();
        if (rise > largest || dx > largest || rise * dx > largest) {
            continue;
        }
        // Granlund and Montgomery's division by an invariant: with
        // l = ceil(log2 d) and m = floor(2^64 (2^l - d) / d) + 1, every
        // 64-bit n divides as (t + ((n - t) >> 1)) >> (l - 1), t = (m n) >> 64.
        const auto divisor = static_cast<std::uint64_t>(dx);
        Segment& segment = segments_[k];
        segment.narrow = true;
        segment.falling = dy < 0;
        segment.rise = static_cast<std::uint64_t>(rise);
        segment.shift = static_cast<std::uint8_t>(divisor == 1 ? 0 : 64 - std::countl_zero(divisor - 1));
        const UInt128 above = (UInt128(1) << segment.shift) - divisor;
        segment.multiplier = static_cast<std::uint64_t>((above << 64) / divisor + 1);
    }
    usable_ = true;
}

// Granlund and Montgomery's division by an invariant (see the constructor).
inline std::uint64_t ElectricalTableConversion::dividedByRun(const Segment& segment, std::uint64_t n) {
    if (segment.shift == 0) {
        return n;
    }
    const auto t = static_cast<std::uint64_t>((UInt128(segment.multiplier) * n) >> 64);
    return (t + ((n - t) >> 1)) >> (segment.shift - 1);
}

std::optional<ElectricalTableConversion::Value> ElectricalTableConversion::convert(std::int32_t code) const {
    if (!usable_ || code >= kPositiveRail || code <= kNegativeRail) {
        return std::nullopt;
    }
    const std::int64_t m = static_cast<std::int64_t>(code) * 256;
    if (m < x_.front() || m > x_.back()) {
        const bool below = firstSegment_[0].first > code;
        const auto& p0 = below ? firstSegment_[0] : lastSegment_[0];
        const auto& p1 = below ? firstSegment_[1] : lastSegment_[1];
        if (p0.first == p1.first) {
            return std::nullopt;
        }
        return Value{(p0.second + (code - p0.first) * (p1.second - p0.second) / (p1.first - p0.first)) * 1000.0,
                     true};
    }
    const std::size_t k = segmentOf(m);
    // Within a segment 0 <= m - x[k-1] <= dx, so a narrow segment's
    // product fits 63 bits, its quotient (truncated toward zero as the
    // 128-bit one) is that of the magnitudes, and the value lies between
    // the segment's ends.
    if (const Segment& segment = segments_[k]; segment.narrow) {
        const auto step = static_cast<std::int64_t>(
            dividedByRun(segment, segment.rise * static_cast<std::uint64_t>(m - x_[k - 1])));
        const std::int64_t value = y_[k - 1] + (segment.falling ? -step : step);
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        return Value{static_cast<double>(static_cast<std::int32_t>(value)), false};
    }
    // 128-bit intermediate: the product of two 64-bit differences of a
    // crafted table must not overflow; the instrument's own tables fit in 64.
    const Int128 dy = static_cast<Int128>(y_[k]) - y_[k - 1];
    const Int128 dx = static_cast<Int128>(x_[k]) - x_[k - 1];
    const Int128 value = y_[k - 1] + dy * (m - x_[k - 1]) / dx;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return Value{static_cast<double>(static_cast<std::int32_t>(value)), false};
}

std::size_t ElectricalTableConversion::segmentOf(std::int64_t m) const {
    if (m < x_.front() || m > x_.back()) {
        return 0;
    }
    std::size_t k = 1;
    while (k < x_.size() - 1 && m > x_[k]) {
        ++k;
    }
    return k;
}

bool ElectricalTableConversion::segmentFits(std::size_t k) const {
    if (k == 0 || !segments_[k].narrow) {
        return false;
    }
    // Every value lies between the segment's ends, so those decide whether all fit 32 bits.
    constexpr std::int64_t least = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
    return std::min(y_[k - 1], y_[k]) >= least && std::max(y_[k - 1], y_[k]) <= most;
}

void ElectricalTableConversion::throughSegment(std::size_t k, const std::int32_t* codes, std::size_t count,
                                               double* nanovolts) const {
    const Segment& segment = segments_[k];
    const std::int64_t origin = x_[k - 1];
    const std::int64_t start = y_[k - 1];
    const auto run = static_cast<std::uint64_t>(x_[k] - origin);
    std::size_t i = 0;
    if (segment.rise < kLaneRiseBound && run < kLaneRunBound) {
        const LaneSegment lanes{origin, start, segment.rise, run, segment.falling};
        if (processorHasAvx512()) {
            i = segmentLanesAvx512(lanes, codes, count, nanovolts);
        } else if (processorHasAvx2() && processorHasFusedMultiplyAdd()) {
            i = segmentLanesAvx2(lanes, codes, count, nanovolts);
        }
    }
    // In unsigned arithmetic, so that a code beyond the segment (whose value
    // the caller discards) wraps instead of overflowing.
    const auto base = static_cast<std::uint64_t>(start);
    for (; i < count; ++i) {
        const auto d = static_cast<std::uint64_t>(static_cast<std::int64_t>(codes[i]) * 256 - origin);
        const std::uint64_t step = dividedByRun(segment, segment.rise * d);
        nanovolts[i] = static_cast<double>(static_cast<std::int32_t>(segment.falling ? base - step : base + step));
    }
}

bool ElectricalTableConversion::convertWithinSegment(const std::int32_t* codes, std::size_t count,
                                                     double* nanovolts) const {
    if (!usable_ || count == 0) {
        return false;
    }
    const auto [low, high] = codeRangeOf(codes, count);
    if (low <= kNegativeRail || high >= kPositiveRail) {
        return false;
    }
    // The segments of the smallest and largest code bound those of every code between them.
    const std::size_t first = segmentOf(static_cast<std::int64_t>(low) * 256);
    const std::size_t last = segmentOf(static_cast<std::int64_t>(high) * 256);
    if (!segmentFits(first)) {
        return false;
    }
    if (last == first) {
        throughSegment(first, codes, count, nanovolts);
        return true;
    }
    if (last != first + 1 || !segmentFits(last)) {
        return false;
    }
    // Codes on both sides of the point between two segments (a signal
    // swinging through the table's middle): each stretch is taken through
    // both segments, and every code keeps its own segment's value.
    const std::int64_t between = x_[first];
    constexpr std::size_t kStretch = 256;
    double beyond[kStretch];
    for (std::size_t from = 0; from < count; from += kStretch) {
        const std::size_t n = std::min(kStretch, count - from);
        throughSegment(first, codes + from, n, nanovolts + from);
        throughSegment(last, codes + from, n, beyond);
        for (std::size_t i = 0; i < n; ++i) {
            nanovolts[from + i] = static_cast<std::int64_t>(codes[from + i]) * 256 > between ? beyond[i]
                                                                                            : nanovolts[from + i];
        }
    }
    return true;
}

bool isVoltageCompanion(const SampleBlock& a, const SampleBlock& b) {
    return isVoltageIdOf(b.channelId, a.channelId) && a.firstIndex == b.firstIndex &&
           a.sampleCount() == b.sampleCount() && sameSampleRate(a.rate, b.rate) &&
           sameOptional(a.timeAnchor, b.timeAnchor) && sameOptional(a.samplePeriod, b.samplePeriod) &&
           sameOptional(a.deviceTimeMs, b.deviceTimeMs);
}

SampleBlockPtr deriveVoltageBlock(const SampleBlock& a, const ChannelDescriptor& bridgeChannel,
                                  const ChannelDescriptor& voltageChannel) {
    auto result = std::make_shared<SampleBlock>();
    if (!deriveVoltageBlockInto(a, bridgeChannel, voltageChannel, *result)) {
        return nullptr;
    }
    return result;
}

bool deriveVoltageBlockInto(const SampleBlock& a, const ChannelDescriptor& bridgeChannel,
                            const ChannelDescriptor& voltageChannel, SampleBlock& result) {
    if (a.channelId != bridgeChannel.id) {
        return false;
    }
    if (!isVoltageIdOf(voltageChannel.id, bridgeChannel.id) || !voltageChannel.deviceCalculated ||
        !voltageChannel.deviceElectrical) {
        return false;
    }
    const auto* codes = std::get_if<RawSamples>(&a.values);
    if (codes == nullptr || codes->empty()) {
        return false;
    }
    const DeviceElectricalTable& table = *voltageChannel.deviceElectrical;
    if (table.points.size() < 2 || table.gain != bridgeChannel.gain) {
        return false;
    }
    if (!voltageChannel.deviceElectricalByChop && !electricalTableMatchesRate(table, bridgeChannel.rate)) {
        return false;
    }
    const ElectricalTableConversion conversion(table);
    if (!conversion.usable()) {
        return false;
    }

    // Into the storage the block already has: a scan derives into blocks it
    // recycles, whose memory is written again instead of being fresh pages.
    if (!std::holds_alternative<RealSamples>(result.values)) {
        result.values = RealSamples();
    }
    RealSamples& out = std::get<RealSamples>(result.values);
    out.clear();
    out.reserve(codes->size());
    std::uint32_t flags = 0;
    const bool deviceInvalid = (a.flags & SampleFlags::deviceInvalid) != 0;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Runs of codes at a time, each within one segment where it can be and
    // code by code where a run reaches beyond one, into a small buffer that
    // is then appended (the block's memory is written once). A run is long
    // enough that finding its range and segment costs little per code, and
    // short enough that the buffer stays in the nearest cache.
    constexpr std::size_t kRun = 512;
    double run[kRun];
    for (std::size_t from = 0; from < codes->size(); from += kRun) {
        const std::size_t count = std::min(kRun, codes->size() - from);
        if (deviceInvalid || !conversion.convertWithinSegment(codes->data() + from, count, run)) {
            for (std::size_t i = 0; i < count; ++i) {
                const auto value = deviceInvalid ? std::nullopt : conversion.convert((*codes)[from + i]);
                if (!value) {
                    run[i] = nan;
                    flags |= SampleFlags::invalidValue;
                    continue;
                }
                run[i] = value->nanovolts;
                if (value->outOfTable) {
                    flags |= SampleFlags::overRange;
                }
            }
        }
        out.insert(out.end(), run, run + count);
    }

    result.channelId = voltageChannel.id;
    result.firstIndex = a.firstIndex;
    result.rate = a.rate;
    result.timeAnchor = a.timeAnchor;
    result.deviceTimeMs = a.deviceTimeMs;
    result.samplePeriod = a.samplePeriod;
    result.flags = (a.flags & 7u) | flags;
    result.companion.reset();
    return true;
}

bool verifyVoltageBlock(const SampleBlock& a, const SampleBlock& b, const ChannelDescriptor& bridgeChannel,
                        const ChannelDescriptor& voltageChannel) {
    if (!isVoltageCompanion(a, b)) {
        return false;
    }
    const auto* deviceValues = std::get_if<RealSamples>(&b.values);
    if (deviceValues == nullptr) {
        return false;
    }
    const SampleBlockPtr derived = deriveVoltageBlock(a, bridgeChannel, voltageChannel);
    if (!derived || derived->flags != b.flags) {
        return false;
    }
    const auto* derivedValues = std::get_if<RealSamples>(&derived->values);
    if (derivedValues == nullptr || derivedValues->size() != deviceValues->size()) {
        return false;
    }
    for (std::size_t i = 0; i < derivedValues->size(); ++i) {
        if (!sameBits((*derivedValues)[i], (*deviceValues)[i])) {
            return false;
        }
    }
    return true;
}

} // namespace tovrin
