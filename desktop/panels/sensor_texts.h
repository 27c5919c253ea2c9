#pragma once

// The two sensor texts the channel views share: the sensor's name as shown,
// and the identity line of the inspector and the properties text (the name
// unless it is a placeholder, then the serial number).

#include "core/channel_descriptor.h"

#include <QString>

namespace tovrin::desktop {

// A measured channel's sensor name as a fixed label of the sources,
// translated; a calculated channel's as the user's UTF-8 text.
QString sensorNameText(const ChannelDescriptor& channel);

// The sensor name (without the placeholders "手动配置传感器" and
// "未设置传感器参数"), then on a new line "SN " and the serial (a calculated
// channel's serial alone); no serial for a device-calculated channel nor
// for an empty or "unknown" one. "未设置" when nothing is left.
QString sensorIdentityText(const ChannelDescriptor& channel);

} // namespace tovrin::desktop
