#include "core/value_lanes.h"

#include "core/processor_features.h"

#include <cstring>

namespace tovrin {
namespace {

// No function here takes or gives lanes (which the baseline's calling
// convention passes differently), and nothing here multiplies and adds in
// one expression: the AVX2 copies must not fuse what the scalar rule rounds twice.
using Lanes = double __attribute__((vector_size(32)));
using LaneBits = std::int64_t __attribute__((vector_size(32)));
constexpr std::uint64_t kLanes = 4;

// One set of four lanes: each keeps its smallest and largest value and
// where they lie, a later equal value never replacing an earlier one.
struct ExtremeLanes {
    Lanes low;
    Lanes high;
    LaneBits lowAt{};
    LaneBits highAt{};
};

[[gnu::always_inline]] inline void foldExtremes(ExtremeLanes& lanes, const double* values, const LaneBits& index) {
    Lanes v;
    std::memcpy(&v, values, sizeof v);
    const LaneBits lower = v < lanes.low;
    const LaneBits higher = v > lanes.high;
    LaneBits bits;
    LaneBits lowBits;
    LaneBits highBits;
    std::memcpy(&bits, &v, sizeof bits);
    std::memcpy(&lowBits, &lanes.low, sizeof lowBits);
    std::memcpy(&highBits, &lanes.high, sizeof highBits);
    lowBits = (bits & lower) | (lowBits & ~lower);
    highBits = (bits & higher) | (highBits & ~higher);
    std::memcpy(&lanes.low, &lowBits, sizeof lanes.low);
    std::memcpy(&lanes.high, &highBits, sizeof lanes.high);
    lanes.lowAt = (index & lower) | (lanes.lowAt & ~lower);
    lanes.highAt = (index & higher) | (lanes.highAt & ~higher);
}

[[gnu::always_inline]] inline void addLanes(Lanes& sums, const double* values) {
    Lanes v;
    std::memcpy(&v, values, sizeof v);
    sums += v;
}

// With kSum, also sumBody's sum of the values, added in the same order.
template <bool kSum>
[[gnu::always_inline]] inline ValueExtremes extremesBody(const double* values, std::uint64_t count, double& sum) {
    // Every lane starts at the first value, index 0. Two sets of lanes keep
    // the compare-and-select chains apart; the answer does not depend on the
    // lanes, since of equal extremes the earliest index wins.
    constexpr std::uint64_t kSets = 2;
    ExtremeLanes first;
    first.low = Lanes{} + values[0];
    first.high = first.low;
    ExtremeLanes second = first;
    LaneBits index{0, 1, 2, 3};
    const LaneBits step = LaneBits{} + static_cast<std::int64_t>(kLanes);
    Lanes sums{};
    std::uint64_t k = 0;
    for (; k + kSets * kLanes <= count; k += kSets * kLanes) {
        foldExtremes(first, values + k, index);
        foldExtremes(second, values + k + kLanes, index + step);
        if constexpr (kSum) {
            addLanes(sums, values + k);
            addLanes(sums, values + k + kLanes);
        }
        index += step + step;
    }
    if (k + kLanes <= count) {
        foldExtremes(first, values + k, index);
        if constexpr (kSum) {
            addLanes(sums, values + k);
        }
        k += kLanes;
    }
    double sumLanes[kLanes];
    std::memcpy(sumLanes, &sums, sizeof sumLanes);
    double lows[kSets * kLanes];
    double highs[kSets * kLanes];
    std::int64_t lowIndex[kSets * kLanes];
    std::int64_t highIndex[kSets * kLanes];
    std::memcpy(lows, &first.low, sizeof first.low);
    std::memcpy(lows + kLanes, &second.low, sizeof second.low);
    std::memcpy(highs, &first.high, sizeof first.high);
    std::memcpy(highs + kLanes, &second.high, sizeof second.high);
    std::memcpy(lowIndex, &first.lowAt, sizeof first.lowAt);
    std::memcpy(lowIndex + kLanes, &second.lowAt, sizeof second.lowAt);
    std::memcpy(highIndex, &first.highAt, sizeof first.highAt);
    std::memcpy(highIndex + kLanes, &second.highAt, sizeof second.highAt);
    for (; k < count; ++k) {
        if constexpr (kSum) {
            sumLanes[0] += values[k];
        }
        if (values[k] < lows[0]) {
            lows[0] = values[k];
            lowIndex[0] = static_cast<std::int64_t>(k);
        }
        if (values[k] > highs[0]) {
            highs[0] = values[k];
            highIndex[0] = static_cast<std::int64_t>(k);
        }
    }
    // The smallest of the lanes' extremes, and of equal ones the earliest.
    std::uint64_t lane = 0;
    std::uint64_t highLane = 0;
    for (std::uint64_t other = 1; other < kSets * kLanes; ++other) {
        if (lows[other] < lows[lane] || (lows[other] == lows[lane] && lowIndex[other] < lowIndex[lane])) {
            lane = other;
        }
        if (highs[other] > highs[highLane] ||
            (highs[other] == highs[highLane] && highIndex[other] < highIndex[highLane])) {
            highLane = other;
        }
    }
    if constexpr (kSum) {
        sum = (sumLanes[0] + sumLanes[1]) + (sumLanes[2] + sumLanes[3]);
    }
    return ValueExtremes{static_cast<std::uint64_t>(lowIndex[lane]), static_cast<std::uint64_t>(highIndex[highLane])};
}

template <bool kSquares>
[[gnu::always_inline]] inline double sumBody(const double* values, std::uint64_t count, double about) {
    Lanes sums{};
    std::uint64_t k = 0;
    for (; k + kLanes <= count; k += kLanes) {
        Lanes v;
        std::memcpy(&v, values + k, sizeof v);
        if constexpr (kSquares) {
            const Lanes d = v - about;
            const Lanes square = d * d;
            sums += square;
        } else {
            sums += v;
        }
    }
    double lanes[kLanes];
    std::memcpy(lanes, &sums, sizeof lanes);
    for (; k < count; ++k) {
        if constexpr (kSquares) {
            const double d = values[k] - about;
            const double square = d * d;
            lanes[0] += square;
        } else {
            lanes[0] += values[k];
        }
    }
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

template <bool kSum>
ValueExtremes extremesBaseline(const double* values, std::uint64_t count, double& sum) {
    return extremesBody<kSum>(values, count, sum);
}
template <bool kSum>
__attribute__((target("avx2"))) ValueExtremes extremesAvx2(const double* values, std::uint64_t count, double& sum) {
    return extremesBody<kSum>(values, count, sum);
}

template <bool kSquares>
double sumBaseline(const double* values, std::uint64_t count, double about) {
    return sumBody<kSquares>(values, count, about);
}
template <bool kSquares>
__attribute__((target("avx2"))) double sumAvx2(const double* values, std::uint64_t count, double about) {
    return sumBody<kSquares>(values, count, about);
}

} // namespace

ValueExtremes firstExtremesOf(const double* values, std::uint64_t count) {
    double unused = 0.0;
    return processorHasAvx2() ? extremesAvx2<false>(values, count, unused)
                              : extremesBaseline<false>(values, count, unused);
}

ValueExtremes firstExtremesAndSumOf(const double* values, std::uint64_t count, double& sum) {
    return processorHasAvx2() ? extremesAvx2<true>(values, count, sum) : extremesBaseline<true>(values, count, sum);
}

double laneSumOf(const double* values, std::uint64_t count) {
    return processorHasAvx2() ? sumAvx2<false>(values, count, 0.0) : sumBaseline<false>(values, count, 0.0);
}

double laneSquaredDeviationsOf(const double* values, std::uint64_t count, double about) {
    return processorHasAvx2() ? sumAvx2<true>(values, count, about) : sumBaseline<true>(values, count, about);
}

} // namespace tovrin
