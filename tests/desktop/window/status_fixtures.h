// Channels and device entries for the status and properties texts, built
// by hand so that each case shows the one fact it turns on.
#pragma once

#include "core/channel_descriptor.h"
#include "desktop/controller/connected_device.h"

#include <string>

namespace testsupport {

inline tovrin::ChannelDescriptor simulatedChannel(const std::string& id, const std::string& deviceId,
                                                  const std::string& deviceName = "模拟采集器") {
    tovrin::ChannelDescriptor channel;
    channel.id = id;
    channel.name = id;
    channel.deviceId = deviceId;
    channel.deviceName = deviceName;
    channel.simulated = true;
    return channel;
}

inline tovrin::ChannelDescriptor realChannel(const std::string& id, const std::string& deviceId) {
    tovrin::ChannelDescriptor channel = simulatedChannel(id, deviceId, "VMT620");
    channel.simulated = false;
    return channel;
}

inline tovrin::desktop::DeviceListEntry deviceEntry(const std::string& path, const std::string& serial,
                                                    bool connected, bool present, const std::string& deviceId = {}) {
    tovrin::desktop::DeviceListEntry entry;
    entry.devicePath = path;
    entry.usbSerialNumber = "USB-" + path;
    entry.serialNumber = serial;
    entry.connected = connected;
    entry.present = present;
    entry.deviceId = deviceId;
    return entry;
}

} // namespace testsupport
