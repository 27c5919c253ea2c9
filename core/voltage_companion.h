#pragma once

#include "core/channel_descriptor.h"
#include "core/sample_block.h"

namespace tovrin {

// Whether b is the voltage companion of raw block a: "/voltage" id, same
// first index, count, rate and timing fields.
bool isVoltageCompanion(const SampleBlock& a, const SampleBlock& b);

// The voltage block (nanovolts as doubles) that the device electrical table of
// voltageChannel gives for the raw codes of a; null when the derivation does
// not apply. Rail codes and unusable samples become NaN with invalidValue;
// extrapolated samples set overRange. Never throws on a damaged table.
SampleBlockPtr deriveVoltageBlock(const SampleBlock& a, const ChannelDescriptor& bridgeChannel,
                                  const ChannelDescriptor& voltageChannel);

// Whether the device voltage block b is bit for bit what deriveVoltageBlock
// makes of a (any NaN matches any NaN; 0.0 and -0.0 differ).
bool verifyVoltageBlock(const SampleBlock& a, const SampleBlock& b, const ChannelDescriptor& bridgeChannel,
                        const ChannelDescriptor& voltageChannel);

} // namespace tovrin
