#pragma once

// A bridge input's voltage companion: the device-calculated channel that
// carries the bridge's input voltage in microvolts. Voltage-loading curves
// are taken on it and bound to its electrical tables.

#include "core/channel_descriptor.h"
#include "core/channel_table.h"


namespace tovrin::desktop {

// The channel whose id is the bridge's id followed by "/voltage", which the
// device calculates and which selects its electrical table by chop group;
// runtime_error "电压载荷标定需要支持按斩波组选表的
// VMT620 固件（0.17.12）" without one. It must carry both chop-mode tables and
// run at the bridge's rate, gain and wiring, with a table of the bridge's
// gain: runtime_error "请先为设备写入与当前增益匹配的斩波开、关两组电气标定表"
// otherwise. Texts translated.
const ChannelDescriptor& voltageCompanionChannel(const ChannelTable& channels,
                                                 const ChannelDescriptor& bridge);

} // namespace tovrin::desktop
