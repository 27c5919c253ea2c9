#pragma once

// The passes of a block's summary over its engineering values, taken four
// values at a time in lanes as wide as the doubles, with the same arithmetic
// as four scalar running lanes (value k in lane k mod 4): the same bits on
// every processor, wider registers where the processor has them.

#include <cstdint>

namespace tovrin {

// Where the first smallest and the first largest of count finite values lie
// (equal values compared as equal, so either zero is the first of the zeros).
struct ValueExtremes {
    std::uint64_t lowest = 0;
    std::uint64_t highest = 0;
};

// Where the first extremes of values lie and the lanes' sum of them
// (laneSumOf), for values handed on stretch by stretch: the same as of one
// pass over them all where every stretch but the last holds a whole number
// of fours, so that each value meets the lane it would in one pass. A
// stretch is taken in while the cache still holds it.
class RunningExtremes {
public:
    void add(const double* values, std::uint64_t count);
    std::uint64_t count() const { return count_; }
    ValueExtremes extremes() const; // of at least one value
    double sum() const;

    // Two sets of four lanes for the extremes (each starts at the first
    // value) and one for the sum.
    static constexpr std::uint64_t kLanes = 8;
    struct Lanes {
        double low[kLanes];
        double high[kLanes];
        std::int64_t lowAt[kLanes];
        std::int64_t highAt[kLanes];
        double sums[kLanes / 2];
    };

private:
    Lanes lanes_{};
    std::uint64_t count_ = 0;
};

// (s0 + s1) + (s2 + s3) of the four lanes' running sums of the values
// (the rest after the last whole four added to lane 0), and the same of
// their squared deviations from `about`.
double laneSumOf(const double* values, std::uint64_t count);
double laneSquaredDeviationsOf(const double* values, std::uint64_t count, double about);

// The same of two columns at once, each about its own mean: for two blocks
// summarised side by side, whose chains of additions then overlap.
struct SquaredDeviations {
    double first = 0.0;
    double second = 0.0;
};
SquaredDeviations laneSquaredDeviationsOfTwo(const double* first, std::uint64_t firstCount, double firstAbout,
                                             const double* second, std::uint64_t secondCount,
                                             double secondAbout);

} // namespace tovrin
