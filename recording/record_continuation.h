#pragma once

// When one block continues another as one sample record, and the joining
// itself: the writer merges queued blocks into records by this rule, and
// replay joins a page's consecutive records of a channel by the same rule.

#include "core/sample_block.h"

namespace tovrin {

// Time of the block's last sample; 0 for a block without samples.
double lastSampleTimestamp(const SampleBlock& block);

// Whether b may be appended to `record`, whose last sample lies at
// lastTimestamp: both hold samples of one kind at one rate with the same
// flags, b marks no gap and starts at the record's next index, the record
// stays within its sample bound, and both are timed alike (anchored: b's
// first sample after the record's last by at most four sample periods or
// 0.5 s, whichever is longer; unanchored: the same device time).
bool continuesRecord(const SampleBlock& record, double lastTimestamp, const SampleBlock& b);

// Appends b's samples to `record`; an anchored record's measured period then
// spans from its anchor to b's last sample. Returns that last sample's time.
double appendToRecord(SampleBlock& record, const SampleBlock& b);

} // namespace tovrin
