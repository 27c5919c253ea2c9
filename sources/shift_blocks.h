#pragma once

#include "core/sample_block.h"

#include <vector>

namespace tovrin {

// Replaces every block of the batch by a copy whose time anchor is its own
// first-sample time plus `offsetSeconds`, companions included. A block met
// twice (a raw block's companion that is also an element of the batch)
// becomes one copy, so the pairing survives. Copies are made also for an
// offset of 0, so that every block afterwards carries an anchor. Errors of
// `sampleTimestamp` propagate.
void shiftBlocks(std::vector<SampleBlockPtr>& blocks, double offsetSeconds);

} // namespace tovrin
