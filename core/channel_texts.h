#pragma once

// Display texts of a channel: its device, input settings and signal chain.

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

// "桥路", "IEPE" or "电压" for a bridge, IEPE or voltage input; empty for an
// engineering input.
QString channelKindLabel(InputKind input);

// The channel's device name, translated when it is a fixed label of the
// sources, without the parts that name a serial port (the rule of
// deviceNameWithoutPort, so that "[device · channel]" references built from
// it resolve). A simulated channel's name keeps every part.
QString deviceLabelWithoutPort(const ChannelDescriptor& channel);

// A short description of how the channel's values arise: "固件电气换算" for a
// value the device computes, "低通滤波" or "数字运算" for a calculated channel,
// the bridge type with its range for a bridge input, the measurement type of
// an engineering input that reports one, else the input kind with its voltage
// range ("IEPE ±5 V"; " ±10 V" for an engineering input without types).
QString signalChainText(const ChannelDescriptor& channel);

} // namespace tovrin::desktop
