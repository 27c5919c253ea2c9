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
ValueExtremes firstExtremesOf(const double* values, std::uint64_t count);
// firstExtremesOf and laneSumOf of the same values in one pass.
ValueExtremes firstExtremesAndSumOf(const double* values, std::uint64_t count, double& sum);

// (s0 + s1) + (s2 + s3) of the four lanes' running sums of the values
// (the rest after the last whole four added to lane 0), and the same of
// their squared deviations from `about`.
double laneSumOf(const double* values, std::uint64_t count);
double laneSquaredDeviationsOf(const double* values, std::uint64_t count, double about);

} // namespace tovrin
