#pragma once

// Per-channel bookkeeping of a task recorder: where each recorded channel's
// stream stands and, for trigger tasks, the blocks kept for the time before
// a trigger.

#include "core/sample_block.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace tovrin {

// The most a trigger task buffers for the time before a trigger: the running
// buffer is held to it, and a task whose estimate exceeds it is refused.
inline constexpr std::uint64_t kPreTriggerBudgetBytes = 8388608;

// Every comparison of trigger times leans 1e-9 s towards firing, so that
// sample times computed as index / rate do not miss a boundary by a rounding
// error.
inline constexpr double kTriggerTimeSlack = 1e-9;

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
    // The stream index of the current triggered file's first sample of this
    // channel, once the trigger has fixed it.
    std::optional<std::uint64_t> windowFirstIndex;
};

} // namespace tovrin
