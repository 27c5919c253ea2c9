#pragma once

// The "/voltage" companion of a bridge input on an instrument: the input
// voltage the device computes from the raw codes through its electrical
// tables. Voltage-loading curves are taken and evaluated on it, so it must
// select its tables by chop group and match the bridge input's conditions.

#include "core/channel_descriptor.h"

#include <span>
#include <string>

namespace tovrin::desktop {

// The first channel whose id is bridgeId + "/voltage", computed by the device
// and selecting its electrical tables by chop group. runtime_error "电压载荷标定
// 需要支持按斩波组选表的 VMT620 固件（0.17.12）" when the bridge channel or such a
// companion is missing; runtime_error "请先为设备写入与当前增益匹配的斩波开、关两组
// 电气标定表" unless the companion reports both chop tables, carries a table,
// runs at the bridge input's exact rate, gain and wiring, and its table was
// made at that gain. Texts translated.
const ChannelDescriptor& voltageCompanionChannel(std::span<const ChannelDescriptor> channels,
                                                 const std::string& bridgeId);

} // namespace tovrin::desktop
