#pragma once

// Per-channel bookkeeping of a task recorder: where each recorded channel's
// stream stands and, for trigger tasks, the blocks kept for the time before
// a trigger.

#include "core/sample_block.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace tovrin {

struct BufferedBlock {
    std::uint64_t sequence = 0; // arrival number within the task, from 1
    SampleBlockPtr block;
    std::uint64_t writtenCount = 0; // leading samples already in the current file
};

struct ChannelBuffer {
    std::optional<double> lastSampleTime;
    std::optional<double> continuousSince; // first sample of the current uninterrupted stretch
    std::uint64_t nextIndex = 0;           // first index the next block should have
    std::deque<BufferedBlock> blocks;      // oldest first
};

} // namespace tovrin
