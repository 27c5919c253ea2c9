/*
 * Decides whether zeroing a channel would disturb running tasks, and computes the scales for
 * taring and for resetting the zero. The decision combines each task's phase with the engine's
 * status for it, because the phase alone does not show whether a triggered task is writing. The
 * scale functions return a changed copy, so the caller has to apply the result and to ask for
 * permission beforehand.
 */
#include "desktop/controller/zeroing_rules.h"

#include <algorithm>

namespace tovrin::desktop {

namespace {

// An id missing from the table does not count as a formula channel, and neither does a channel the
// device calculates.
bool isFormulaChannel(const ChannelTable& channels, const std::string& id) {
    const ChannelDescriptor* found = channels.find(id);
    return found != nullptr && found->calculated && !found->deviceCalculated;
}

bool isRecording(const RunningTaskPhase& task, const EngineTaskStatuses& engineStatuses) {
    if (task.phase == RunningTaskPhase::Phase::TimedRecording) {
        return true;
    }
    if (task.phase != RunningTaskPhase::Phase::TriggeredRecording) {
        return false;
    }
    // A triggered task that the engine has no status for counts as not recording.
    const auto status = engineStatuses.find(task.taskId);
    return status != engineStatuses.end() &&
           (status->second.state == TaskState::Recording || status->second.state == TaskState::Finalizing);
}

} // namespace

bool autoZeroChannelBusy(std::span<const RunningTaskPhase> tasks, const EngineTaskStatuses& engineStatuses,
                         const ChannelTable& channels, const std::string& channelId,
                         const std::string& excludedTaskId) {
    for (const RunningTaskPhase& task : tasks) {
        if (task.taskId == excludedTaskId || !isRecording(task, engineStatuses)) {
            continue;
        }
        for (const std::string& recorded : task.channels) {
            // A recorded formula channel blocks whichever channel is asked about, because the
            // formula's actual inputs are not examined.
            if (recorded == channelId || isFormulaChannel(channels, recorded)) {
                return true;
            }
        }
    }
    return false;
}

bool zeroingAllowedDuringTasks(std::span<const RunningTaskPhase> tasks, const EngineTaskStatuses& engineStatuses,
                               const ChannelTable& channels, const std::string& channelId) {
    // One settling task blocks zeroing for every channel, including those it does not use.
    const bool settling = std::any_of(tasks.begin(), tasks.end(), [](const RunningTaskPhase& task) {
        return task.phase == RunningTaskPhase::Phase::Stabilising || task.phase == RunningTaskPhase::Phase::AutoZeroing;
    });
    return !settling && !autoZeroChannelBusy(tasks, engineStatuses, channels, channelId, std::string());
}

ChannelScale taredScale(ChannelScale scale, double liveValue) {
    // The reading is taken off the existing offset: with offset 2 and live value 5 the new offset
    // is -3. The live value must therefore have been read through this same scale, or an earlier
    // tare would be counted wrongly.
    scale.offset -= liveValue;
    return scale;
}

ChannelScale zeroResetScale(const ChannelDescriptor& channel) {
    ChannelScale scale = channel.scale;
    const auto& nameplate = channel.sensor.voltageNameplate;
    if (scale.revision == kScaleVoltageNameplate && nameplate) {
        // The zero is converted from volts to output units: 2.5 V at a factor of 100 gives an
        // offset of -250, which cancels the 250 that the factor makes of it.
        scale.offset = -(nameplate->zeroVolts * scale.factor);
    } else {
        scale.offset = 0.0;
    }
    return scale;
}

} // namespace tovrin::desktop
