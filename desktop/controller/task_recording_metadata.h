#pragma once

// The metadata of an acquisition task's recordings: the controller's
// recording metadata narrowed to the task's channels (with their device
// voltage companions), plus the "acquisitionTask" object describing the task.

#include "core/channel_descriptor.h"
#include "desktop/controller/acquisition_task_definition.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <span>
#include <string>
#include <vector>

namespace tovrin::desktop {

// "equal", "greater", "less", "between", "outside", "rising_edge",
// "falling_edge"; any other value reads "greater".
QString triggerConditionKindName(TriggerConditionKind kind);
// "all", "at_least_n", "groups", "expression"; "any" for any other value.
QString triggerLogicName(TriggerLogic logic);

// The sensor unit of a listed channel with a valid scale, else "count".
QString taskChannelUnit(std::span<const ChannelDescriptor> visibleChannels, const std::string& channelId);

QJsonArray triggerConditionsJson(const std::vector<TriggerCondition>& conditions, TriggerLogic logic,
                                 std::span<const ChannelDescriptor> visibleChannels);

// The "acquisitionTask" object; invalid_argument "Unknown acquisition task
// mode" for a mode the runner does not know.
QJsonObject acquisitionTaskJson(const AcquisitionTaskDefinition& definition,
                                std::span<const ChannelDescriptor> visibleChannels);

// The recording metadata text narrowed and extended for the task, compact.
QString composeTaskRecordingMetadata(const QString& recordingMetadata, const AcquisitionTaskDefinition& definition,
                                     std::span<const ChannelDescriptor> channels,
                                     std::span<const ChannelDescriptor> visibleChannels);

} // namespace tovrin::desktop
