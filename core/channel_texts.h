#pragma once

// Display texts of a channel's input settings.

#include "core/channel_descriptor.h"

#include <QString>

#include <cstdint>

namespace tovrin::desktop {

// "电压", "IEPE", "电荷", "桥路", "电流", "电位计", "电阻", "温度" or "TTL";
// empty for a value outside the known types.
QString inputModeLabel(MeasurementType type);

// "桥路" for a full bridge, "桥路 · 1/2桥" / "桥路 · 1/4桥" for a half or
// quarter bridge (bridgeType counts as in ChannelDescriptor).
QString bridgeTypeLabel(std::uint32_t bridgeType);

// "±%1 mV/V" and "±%1 V", the value with six significant digits.
QString bridgeRangeLabel(double mvPerV);
QString voltageRangeLabel(double volts);

} // namespace tovrin::desktop
