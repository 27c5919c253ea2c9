#pragma once

// When a channel may be zeroed while acquisition tasks run, and the scales
// that taring and resetting the zero produce. A recording must never contain
// a scale change, so a task that is recording blocks the channels it records,
// and every channel when it records a formula channel (whose value may
// depend on any input).

#include "core/channel_descriptor.h"
#include "core/channel_table.h"
#include "core/channel_scale.h"
#include "engine/task_status.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace tovrin::desktop {

// What zeroing needs to know of one running acquisition task.
struct RunningTaskPhase {
    enum class Phase : std::int32_t {
        WaitingForStart = 0,
        Stabilising = 1,
        AutoZeroing = 2,
        TimedRecording = 3,
        TriggeredRecording = 4,
    };
    std::string taskId; // also the task's name in the engine
    Phase phase = Phase::WaitingForStart;
    std::vector<std::string> channels;
};

using EngineTaskStatuses = std::unordered_map<std::string, TaskStatus>;

// Whether a running task other than `excludedTaskId` records something that
// zeroing `channelId` would alter. A trigger task counts as recording only
// while the engine records or closes one of its files.
bool autoZeroChannelBusy(std::span<const RunningTaskPhase> tasks, const EngineTaskStatuses& engineStatuses,
                         const ChannelTable& channels, const std::string& channelId,
                         const std::string& excludedTaskId);

// Whether `channelId` may be zeroed while these tasks run: no task may be
// stabilising or auto-zeroing, and none may be busy with the channel.
bool zeroingAllowedDuringTasks(std::span<const RunningTaskPhase> tasks, const EngineTaskStatuses& engineStatuses,
                               const ChannelTable& channels, const std::string& channelId);

// The scale that makes `liveValue` read 0; every other field stays.
ChannelScale taredScale(ChannelScale scale, double liveValue);

// The channel's scale with the offset it starts with: for a voltage-sensor
// nameplate scale the nameplate's zero, else 0.
ChannelScale zeroResetScale(const ChannelDescriptor& channel);

} // namespace tovrin::desktop
