#pragma once

// The checks an acquisition task passes before it starts: its folder,
// channels, schedule, trigger and end conditions and zeroing windows.
// Failures throw invalid_argument with the translated text the user sees.

#include "core/channel_descriptor.h"
#include "core/channel_table.h"
#include "desktop/controller/acquisition_task_definition.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tovrin::desktop {

// The longest duration, interval or delay a task accepts: 31 days.
inline constexpr double kMaxTaskSeconds = 2678400.0;

// What the checks need of the controller.
struct TaskCheckContext {
    ChannelTable visibleChannels; // without device-calculated channels
    QDateTime nowUtc;
    // Another running task records something zeroing the channel would alter.
    std::function<bool(const std::string& channelId)> autoZeroChannelBusy;
    bool instrumentPortMissing = false; // a connected instrument's port is gone
};

void checkTaskDefinition(const AcquisitionTaskDefinition& definition, const TaskCheckContext& context);

// The output folder exists and takes files; a refusal names it. Checked at
// Start and again before every recording, as the folder may go meanwhile.
void checkTaskFolder(const AcquisitionTaskDefinition& definition);

// Every zeroing window within 0.2 to 30 s: each entry's, or the common one
// when there are no entries and everything is zeroed.
void checkAutoZeroWindows(const AcquisitionTaskDefinition& definition);
bool isValidAutoZeroWindow(double seconds);

// A listed channel that is not a calculated channel.
bool isPhysicalTaskChannel(const ChannelTable& visibleChannels, const std::string& channelId);
bool allPhysicalTaskChannels(const ChannelTable& visibleChannels,
                             const std::vector<TriggerCondition>& conditions);
// Physical channels and valid bounds.
bool validEndConditions(const ChannelTable& visibleChannels,
                        const std::vector<TriggerCondition>& conditions);

// Seconds as whole milliseconds, half a millisecond rounding up.
std::int64_t taskMilliseconds(double seconds);

} // namespace tovrin::desktop
