#pragma once

// What a recording read whole in one pass must satisfy before it is shown,
// and how its raw bridge blocks get their voltage companions.

#include "core/channel_descriptor.h"
#include "core/channel_table.h"
#include "core/sample_block.h"

#include <vector>

namespace tovrin::desktop {

// Throws runtime_error "Recorded blocks do not match metadata", "Recorded
// sample index is invalid" or "Non-finite recorded sample" for the first
// block that breaks a rule, and the translated "记录缺少对应的固件校准电压通道"
// when a channel scaled on the input voltage has no usable "/voltage" channel.
void checkOnePassRecording(const ChannelTable& channels, const std::vector<SampleBlockPtr>& blocks);

// The blocks in file order, each raw block of a channel with a device
// "/voltage" channel paired with the recorded companion that follows it, or
// else followed by the companion derived through the device table. A block
// whose scale takes the input voltage carries its companion.
std::vector<SampleBlockPtr> attachVoltageCompanions(const ChannelTable& channels,
                                                    const std::vector<SampleBlockPtr>& blocks);

} // namespace tovrin::desktop
