#pragma once

// What the buffer of a trigger task costs while it waits, counted as the
// running buffer counts it (the writer's queue cost of every block it keeps)
// at the blocks the channels' sources send, so that a pre-trigger time
// accepted at the start is one the running buffer can hold.

#include "core/channel_descriptor.h"
#include "core/channel_table.h"

#include <vector>

namespace tovrin {

// The most blocks a second the channel's source sends: the simulator's
// reads, or the instrument's full frames. A channel calculated from them
// comes in blocks of the same pace.
double mostBlocksPerSecond(const ChannelDescriptor& channel, const ChannelTable& table);

// The cost of keeping `seconds` of every one of `channels` (those of the
// table the task records), with the blocks the buffer keeps beyond that
// time (the one its cutoff falls into, the newest, the last to arrive before
// a trim) and a margin for condition channels that run a little behind.
double preTriggerBufferCost(const std::vector<const ChannelDescriptor*>& channels, const ChannelTable& table,
                            double seconds);

// The longest time whose cost stays within kPreTriggerBudgetBytes; negative
// when not even the blocks beyond it fit.
double longestBufferedSeconds(const std::vector<const ChannelDescriptor*>& channels, const ChannelTable& table);

} // namespace tovrin
