#include "core/value_lanes.h"

#include "core/processor_features.h"

#include <algorithm>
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

[[gnu::always_inline]] inline void loadSet(ExtremeLanes& set, const RunningExtremes::Lanes& state,
                                           std::uint64_t first) {
    std::memcpy(&set.low, state.low + first, sizeof set.low);
    std::memcpy(&set.high, state.high + first, sizeof set.high);
    std::memcpy(&set.lowAt, state.lowAt + first, sizeof set.lowAt);
    std::memcpy(&set.highAt, state.highAt + first, sizeof set.highAt);
}

[[gnu::always_inline]] inline void storeSet(const ExtremeLanes& set, RunningExtremes::Lanes& state,
                                            std::uint64_t first) {
    std::memcpy(state.low + first, &set.low, sizeof set.low);
    std::memcpy(state.high + first, &set.high, sizeof set.high);
    std::memcpy(state.lowAt + first, &set.lowAt, sizeof set.lowAt);
    std::memcpy(state.highAt + first, &set.highAt, sizeof set.highAt);
}

// One stretch of values, the first of which is value number `seen`. Two sets
// of lanes keep the compare-and-select chains apart; the answer does not
// depend on the lanes, since of equal extremes the earliest index wins.
[[gnu::always_inline]] inline void extremesBody(RunningExtremes::Lanes& state, std::uint64_t seen,
                                                const double* values, std::uint64_t count) {
    ExtremeLanes first;
    ExtremeLanes second;
    loadSet(first, state, 0);
    loadSet(second, state, kLanes);
    Lanes sums;
    std::memcpy(&sums, state.sums, sizeof sums);
    const auto at = static_cast<std::int64_t>(seen);
    LaneBits index = LaneBits{0, 1, 2, 3} + at;
    const LaneBits step = LaneBits{} + static_cast<std::int64_t>(kLanes);
    std::uint64_t k = 0;
    for (; k + 2 * kLanes <= count; k += 2 * kLanes) {
        foldExtremes(first, values + k, index);
        foldExtremes(second, values + k + kLanes, index + step);
        addLanes(sums, values + k);
        addLanes(sums, values + k + kLanes);
        index += step + step;
    }
    if (k + kLanes <= count) {
        foldExtremes(first, values + k, index);
        addLanes(sums, values + k);
        k += kLanes;
    }
    storeSet(first, state, 0);
    storeSet(second, state, kLanes);
    std::memcpy(state.sums, &sums, sizeof sums);
    for (; k < count; ++k) {
        state.sums[0] += values[k];
        if (values[k] < state.low[0]) {
            state.low[0] = values[k];
            state.lowAt[0] = at + static_cast<std::int64_t>(k);
        }
        if (values[k] > state.high[0]) {
            state.high[0] = values[k];
            state.highAt[0] = at + static_cast<std::int64_t>(k);
        }
    }
}

// The squared deviations of four values from `about`, added to the lanes.
[[gnu::always_inline]] inline void addSquares(Lanes& sums, const double* values, double about) {
    Lanes v;
    std::memcpy(&v, values, sizeof v);
    const Lanes d = v - about;
    const Lanes square = d * d;
    sums += square;
}

// The lanes' running sums of the values (or of their squared deviations from
// `about`) over the whole fours from value k to `end`, which k reaches.
template <bool kSquares>
[[gnu::always_inline]] inline void addFours(Lanes& sums, const double* values, std::uint64_t& k,
                                            std::uint64_t end, double about) {
    for (; k + kLanes <= end; k += kLanes) {
        if constexpr (kSquares) {
            addSquares(sums, values + k, about);
        } else {
            addLanes(sums, values + k);
        }
    }
}

// The rest after the last whole four added to lane 0, and the lanes combined.
template <bool kSquares>
[[gnu::always_inline]] inline double finishLanes(const Lanes& sums, const double* values, std::uint64_t k,
                                                 std::uint64_t count, double about) {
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

template <bool kSquares>
[[gnu::always_inline]] inline double sumBody(const double* values, std::uint64_t count, double about) {
    Lanes sums{};
    std::uint64_t k = 0;
    addFours<kSquares>(sums, values, k, count, about);
    return finishLanes<kSquares>(sums, values, k, count, about);
}

// Two columns' squared deviations side by side as far as both go, so that
// their chains of additions overlap; each value still meets its own lane in
// its own order.
[[gnu::always_inline]] inline SquaredDeviations
squaresOfTwoBody(const double* first, std::uint64_t firstCount, double firstAbout, const double* second,
                 std::uint64_t secondCount, double secondAbout) {
    Lanes firstSums{};
    Lanes secondSums{};
    const std::uint64_t both = std::min(firstCount, secondCount) / kLanes * kLanes;
    std::uint64_t k = 0;
    for (; k < both; k += kLanes) {
        addSquares(firstSums, first + k, firstAbout);
        addSquares(secondSums, second + k, secondAbout);
    }
    std::uint64_t firstAt = k;
    std::uint64_t secondAt = k;
    addFours<true>(firstSums, first, firstAt, firstCount, firstAbout);
    addFours<true>(secondSums, second, secondAt, secondCount, secondAbout);
    return SquaredDeviations{finishLanes<true>(firstSums, first, firstAt, firstCount, firstAbout),
                             finishLanes<true>(secondSums, second, secondAt, secondCount, secondAbout)};
}

void extremesBaseline(RunningExtremes::Lanes& state, std::uint64_t seen, const double* values,
                      std::uint64_t count) {
    extremesBody(state, seen, values, count);
}
__attribute__((target("avx2"))) void extremesAvx2(RunningExtremes::Lanes& state, std::uint64_t seen,
                                                  const double* values, std::uint64_t count) {
    extremesBody(state, seen, values, count);
}

template <bool kSquares>
double sumBaseline(const double* values, std::uint64_t count, double about) {
    return sumBody<kSquares>(values, count, about);
}
template <bool kSquares>
__attribute__((target("avx2"))) double sumAvx2(const double* values, std::uint64_t count, double about) {
    return sumBody<kSquares>(values, count, about);
}

SquaredDeviations squaresOfTwoBaseline(const double* first, std::uint64_t firstCount, double firstAbout,
                                       const double* second, std::uint64_t secondCount, double secondAbout) {
    return squaresOfTwoBody(first, firstCount, firstAbout, second, secondCount, secondAbout);
}
__attribute__((target("avx2"))) SquaredDeviations
squaresOfTwoAvx2(const double* first, std::uint64_t firstCount, double firstAbout, const double* second,
                 std::uint64_t secondCount, double secondAbout) {
    return squaresOfTwoBody(first, firstCount, firstAbout, second, secondCount, secondAbout);
}

} // namespace

void RunningExtremes::add(const double* values, std::uint64_t count) {
    if (count == 0) {
        return;
    }
    if (count_ == 0) {
        for (std::uint64_t lane = 0; lane < RunningExtremes::kLanes; ++lane) {
            lanes_.low[lane] = values[0];
            lanes_.high[lane] = values[0];
        }
    }
    if (processorHasAvx2()) {
        extremesAvx2(lanes_, count_, values, count);
    } else {
        extremesBaseline(lanes_, count_, values, count);
    }
    count_ += count;
}

ValueExtremes RunningExtremes::extremes() const {
    // The smallest of the lanes' extremes, and of equal ones the earliest.
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    for (std::uint64_t other = 1; other < kLanes; ++other) {
        const Lanes& s = lanes_;
        if (s.low[other] < s.low[low] || (s.low[other] == s.low[low] && s.lowAt[other] < s.lowAt[low])) {
            low = other;
        }
        if (s.high[other] > s.high[high] || (s.high[other] == s.high[high] && s.highAt[other] < s.highAt[high])) {
            high = other;
        }
    }
    return ValueExtremes{static_cast<std::uint64_t>(lanes_.lowAt[low]), static_cast<std::uint64_t>(lanes_.highAt[high])};
}

double RunningExtremes::sum() const {
    return (lanes_.sums[0] + lanes_.sums[1]) + (lanes_.sums[2] + lanes_.sums[3]);
}

double laneSumOf(const double* values, std::uint64_t count) {
    return processorHasAvx2() ? sumAvx2<false>(values, count, 0.0) : sumBaseline<false>(values, count, 0.0);
}

double laneSquaredDeviationsOf(const double* values, std::uint64_t count, double about) {
    return processorHasAvx2() ? sumAvx2<true>(values, count, about) : sumBaseline<true>(values, count, about);
}

SquaredDeviations laneSquaredDeviationsOfTwo(const double* first, std::uint64_t firstCount, double firstAbout,
                                             const double* second, std::uint64_t secondCount,
                                             double secondAbout) {
    return processorHasAvx2()
               ? squaresOfTwoAvx2(first, firstCount, firstAbout, second, secondCount, secondAbout)
               : squaresOfTwoBaseline(first, firstCount, firstAbout, second, secondCount, secondAbout);
}

} // namespace tovrin
