#pragma once

// Channels as the calibration archive sees them: only the fields that name
// files or enter bindings are set.

#include "core/channel_descriptor.h"

#include <optional>
#include <string>

namespace testsupport {

inline tovrin::ChannelDescriptor bridgeChannel(const std::string& id = "dev1/ch1", const std::string& serial = "SN-7") {
    tovrin::ChannelDescriptor channel;
    channel.id = id;
    channel.deviceId = "dev1";
    channel.sensor.serial = serial;
    channel.input = tovrin::InputKind::bridge;
    channel.rate = {4800, 1};
    channel.gain = 32;
    channel.sixWire = true;
    return channel;
}

inline tovrin::ChannelDescriptor voltageInput(tovrin::InputKind kind, std::optional<double> limit,
                                              bool directVoltage = true) {
    tovrin::ChannelDescriptor channel = bridgeChannel();
    channel.input = kind;
    channel.voltageLimit = limit;
    channel.directVoltage = directVoltage;
    channel.inputCalibrationRevision = "input-cal/3";
    return channel;
}

} // namespace testsupport
