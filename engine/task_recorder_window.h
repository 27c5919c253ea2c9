#pragma once

// Cutting sample blocks to a recording's time window.

#include "core/sample_block.h"

#include <cstdint>

namespace tovrin {

// The first sample index whose time is at or after t (the sample count when
// there is none), found by bisection: the times of a block never decrease.
std::uint64_t firstSampleAtOrAfter(const SampleBlock& block, double t);

// How many whole samples at `rateHz` lie within `seconds`, rounded down. A
// product that misses a whole number only by the rounding of a decimal time
// (0.205 s at 4800 S/s gives 983.9999999999999) counts as that number.
std::uint64_t wholeSamplesWithin(double seconds, double rateHz);

// Samples from..to-1 of the block: the block itself when that is all of it,
// otherwise a new block with the first index and time anchor moved to `from`
// and the companion cut alike (dropped when its length differs).
SampleBlockPtr sliceBlock(const SampleBlockPtr& block, std::uint64_t from, std::uint64_t to);

} // namespace tovrin
