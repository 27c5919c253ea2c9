#include "core/voltage_companion.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace tovrin {
namespace {

// A wider intermediate for the table interpolation (GCC and clang both have it).
__extension__ typedef __int128 Int128;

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

struct IntegerTable {
    std::vector<std::int64_t> x; // raw code × 256
    std::vector<std::int64_t> y; // nanovolts
};

std::optional<IntegerTable> integerTable(const DeviceElectricalTable& table) {
    IntegerTable result;
    result.x.reserve(table.points.size());
    result.y.reserve(table.points.size());
    for (const auto& [x, y] : table.points) {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            return std::nullopt;
        }
        const auto xi = roundToInt64(x * 256.0);
        const auto yi = roundToInt64(y * 1000.0);
        if (!xi || !yi || (!result.x.empty() && *xi <= result.x.back())) {
            return std::nullopt;
        }
        result.x.push_back(*xi);
        result.y.push_back(*yi);
    }
    return result;
}

bool tableMatchesRate(const DeviceElectricalTable& table, const SampleRate& rate) {
    if (rate.numerator == 0 || rate.denominator == 0) {
        return false;
    }
    const auto msps = roundToInt64(sampleRateHz(rate) * 1000.0);
    return msps && static_cast<std::uint32_t>(*msps) == table.rateMsps;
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

} // namespace

bool isVoltageCompanion(const SampleBlock& a, const SampleBlock& b) {
    return b.channelId == a.channelId + kVoltageChannelSuffix && a.firstIndex == b.firstIndex &&
           a.sampleCount() == b.sampleCount() && sameSampleRate(a.rate, b.rate) &&
           sameOptional(a.timeAnchor, b.timeAnchor) && sameOptional(a.samplePeriod, b.samplePeriod) &&
           sameOptional(a.deviceTimeMs, b.deviceTimeMs);
}

SampleBlockPtr deriveVoltageBlock(const SampleBlock& a, const ChannelDescriptor& bridgeChannel,
                                  const ChannelDescriptor& voltageChannel) {
    if (a.channelId != bridgeChannel.id) {
        return nullptr;
    }
    if (voltageChannel.id != bridgeChannel.id + kVoltageChannelSuffix || !voltageChannel.deviceCalculated ||
        !voltageChannel.deviceElectrical) {
        return nullptr;
    }
    const auto* codes = std::get_if<RawSamples>(&a.values);
    if (codes == nullptr || codes->empty()) {
        return nullptr;
    }
    const DeviceElectricalTable& table = *voltageChannel.deviceElectrical;
    if (table.points.size() < 2 || table.gain != bridgeChannel.gain) {
        return nullptr;
    }
    if (!voltageChannel.deviceElectricalByChop && !tableMatchesRate(table, bridgeChannel.rate)) {
        return nullptr;
    }
    const auto integers = integerTable(table);
    if (!integers) {
        return nullptr;
    }
    const auto& X = integers->x;
    const auto& Y = integers->y;
    const auto& points = table.points;

    RealSamples out;
    out.reserve(codes->size());
    std::uint32_t flags = 0;
    const bool deviceInvalid = (a.flags & SampleFlags::deviceInvalid) != 0;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (const std::int32_t code : *codes) {
        if (deviceInvalid || code >= kPositiveRail || code <= kNegativeRail) {
            out.push_back(nan);
            flags |= SampleFlags::invalidValue;
            continue;
        }
        const std::int64_t m = static_cast<std::int64_t>(code) * 256;
        if (m < X.front() || m > X.back()) {
            const bool below = points.front().first > code;
            const auto& p0 = below ? points[0] : points[points.size() - 2];
            const auto& p1 = below ? points[1] : points[points.size() - 1];
            if (p0.first == p1.first) {
                out.push_back(nan);
                flags |= SampleFlags::invalidValue;
                continue;
            }
            out.push_back((p0.second + (code - p0.first) * (p1.second - p0.second) / (p1.first - p0.first)) *
                          1000.0);
            flags |= SampleFlags::overRange;
            continue;
        }
        std::size_t k = 1;
        while (k < X.size() - 1 && m > X[k]) {
            ++k;
        }
        // 128-bit intermediate: the product of two 64-bit differences of a
        // crafted table must not overflow; the instrument's own tables fit in 64.
        const Int128 dy = static_cast<Int128>(Y[k]) - Y[k - 1];
        const Int128 dx = static_cast<Int128>(X[k]) - X[k - 1];
        const Int128 value = Y[k - 1] + dy * (m - X[k - 1]) / dx;
        if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()) {
            out.push_back(static_cast<double>(static_cast<std::int32_t>(value)));
        } else {
            out.push_back(nan);
            flags |= SampleFlags::invalidValue;
        }
    }

    auto result = std::make_shared<SampleBlock>();
    result->channelId = voltageChannel.id;
    result->firstIndex = a.firstIndex;
    result->rate = a.rate;
    result->timeAnchor = a.timeAnchor;
    result->deviceTimeMs = a.deviceTimeMs;
    result->samplePeriod = a.samplePeriod;
    result->flags = (a.flags & 7u) | flags;
    result->values = std::move(out);
    return result;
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
