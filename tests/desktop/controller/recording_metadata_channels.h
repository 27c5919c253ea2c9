#pragma once

// Channels as a recording's metadata carries them, one of each kind the
// document distinguishes, each built the way the program builds it (core scale
// builders, derived-channel descriptors). Only fields the document carries are
// set, so a channel read back must equal its original.

#include "core/calibration.h"
#include "core/channel_descriptor.h"
#include "core/derived_channel_descriptor.h"
#include "core/math_channel_definition.h"
#include "desktop/controller/recording_metadata_writer.h"

#include <QDateTime>
#include <QTimeZone>

#include <string>
#include <vector>

namespace testsupport {

// The instrument every real channel here belongs to.
inline constexpr const char* kInstrumentId = "vmt620/A1";

// An id under the instrument's. Appended, not "string + literal", which GCC 12
// misreads at -O2 as writing past the string.
inline std::string instrumentPath(const char* suffix) {
    std::string path(kInstrumentId);
    path.append(suffix);
    return path;
}

inline tovrin::ChannelDescriptor instrumentChannel(const std::string& id, tovrin::InputKind input) {
    tovrin::ChannelDescriptor channel;
    channel.id = id;
    channel.name = "通道 " + id;
    channel.deviceId = kInstrumentId;
    channel.deviceName = "VMT620 A1";
    channel.groupId = instrumentPath("/adc");
    channel.clockId = kInstrumentId;
    channel.input = input;
    channel.rate = {48000, 7}; // an exact rate no double holds
    channel.gain = 64;
    channel.sixWire = true;
    channel.simulated = false;
    channel.sensor = {"sensor-" + id, "传感器", "SN-1001", "N", std::nullopt, 0, std::nullopt};
    return channel;
}

// A quarter bridge on a load cell, scaled ratiometrically from its nameplate.
inline tovrin::ChannelDescriptor ratiometricBridge() {
    tovrin::ChannelDescriptor channel =
        instrumentChannel(instrumentPath("/ch1"), tovrin::InputKind::bridge);
    channel.sensor.unit = "kN";
    channel.sensor.direction = 1;
    channel.sensor.bridgeSettings = tovrin::BridgeSettings{47, 2.0005, 50.0, true};
    channel.scale = tovrin::ratiometricScale({channel.rate, channel.gain, channel.sixWire}, channel.sensor);
    channel.bridgeType = tovrin::BridgeType::quarter;
    channel.bridgeExcitationVolts = 5.0;
    channel.bridgeLimitMvPerV = 3.9;
    channel.physicalQuantity = tovrin::PhysicalQuantity{"force", "", false};
    return channel;
}

// The same bridge scaled on its voltage companion's microvolts.
inline tovrin::ChannelDescriptor electricalBridge() {
    tovrin::ChannelDescriptor channel = ratiometricBridge();
    channel.scale =
        tovrin::electricalScale({channel.rate, channel.gain, channel.sixWire}, channel.sensor, 5.0);
    return channel;
}

// The instrument's voltage companion of the bridge, with the electrical table
// it was computed by.
inline tovrin::ChannelDescriptor voltageCompanion() {
    tovrin::ChannelDescriptor channel = instrumentChannel(instrumentPath("/ch1/voltage"), tovrin::InputKind::bridge);
    channel.sensor = {"firmware-electrical", "固件电压", "A1", "µV", std::nullopt, 0, std::nullopt};
    channel.scale.revision = "firmware-electrical-v1/4000000001";
    channel.scale.factor = 0.001;
    channel.scale.offset = 0.0;
    channel.scale.valid = true;
    channel.calculated = true;
    channel.deviceCalculated = true;
    channel.deviceElectricalByChop = true;
    channel.deviceElectrical = tovrin::DeviceElectricalTable{
        4000000001u, 1, 50000, 32, true, {{-8388608.0, -150000.5}, {0.0, 0.25}, {8388607.0, 149999.75}}};
    return channel;
}

// A direct-voltage input with its nameplate and a calibration curve on top.
inline tovrin::ChannelDescriptor voltageInputWithCurve() {
    tovrin::ChannelDescriptor channel =
        instrumentChannel(instrumentPath("/ch2"), tovrin::InputKind::voltage);
    channel.simulated = true;
    channel.voltageLimit = 10.0;
    channel.inputCalibrationRevision = "input-cal/7";
    channel.directVoltage = true;
    channel.sensor.unit = "V";
    channel.sensor.voltageNameplate = tovrin::VoltageNameplate{1000.0, 0.5, 41, 10.0};
    channel.scale = tovrin::loadingCalibration({{5.0, 5.2}, {-5.0, -4.9}, {0.0, 0.1}},
                                               "direct-voltage/2024-03-05T06:07:08.009Z");
    channel.scale.outputRange = 10.0;
    channel.physicalQuantity = tovrin::PhysicalQuantity{"custom", "行程", true};
    return channel;
}

// A displacement sensor on its nameplate alone.
inline tovrin::ChannelDescriptor displacementInput() {
    tovrin::ChannelDescriptor channel =
        instrumentChannel(instrumentPath("/ch5"), tovrin::InputKind::voltage);
    channel.voltageLimit = 5.0;
    channel.inputCalibrationRevision = "input-cal/7";
    channel.sensor.unit = "mm";
    channel.sensor.voltageNameplate = tovrin::VoltageNameplate{200.0, -0.25, 17, 25.0};
    channel.scale = tovrin::voltageNameplateScale(channel.input, *channel.sensor.voltageNameplate);
    return channel;
}

// An IEPE accelerometer calibrated at a reference frequency.
inline tovrin::ChannelDescriptor iepeWithRmsPoints() {
    tovrin::ChannelDescriptor channel =
        instrumentChannel(instrumentPath("/ch3"), tovrin::InputKind::iepe);
    channel.rate = {4800, 1};
    channel.voltageLimit = 5.0;
    channel.inputCalibrationRevision = "iepe-cal/2";
    channel.sensor.unit = "m/s²";
    channel.sensor.voltageNameplate = tovrin::VoltageNameplate{10.2, 0.0, 7, 500.0};
    channel.scale = tovrin::iepeCalibration({{0.2, 19.7}, {0.1, 9.81}, {0.4, 39.5}},
                                            "iepe-ac-rms/2024-03-05T06:07:08.009Z", 159.2);
    channel.scale.outputRange = 500.0;
    return channel;
}

// A current input of an instrument that reports measurement types.
inline tovrin::ChannelDescriptor engineeringInput() {
    tovrin::ChannelDescriptor channel =
        instrumentChannel(instrumentPath("/ch4"), tovrin::InputKind::engineering);
    channel.measurementType =
        tovrin::ChannelMeasurementTypes{tovrin::MeasurementType::current, {tovrin::MeasurementType::current}};
    channel.sensor.unit = "A";
    channel.sensor.voltageNameplate = tovrin::VoltageNameplate{0.5, 0.25, 43, 20.0};
    channel.scale = tovrin::voltageNameplateScale(channel.input, *channel.sensor.voltageNameplate);
    return channel;
}

inline tovrin::MathChannelDefinition sumDefinition() {
    tovrin::MathChannelDefinition definition;
    definition.id = "math/sum";
    definition.name = "合力";
    definition.inputX = instrumentPath("/ch1");
    definition.expression = "x * 2";
    definition.unit = "kN";
    return definition;
}

inline tovrin::MathChannelDefinition lowPassDefinition() {
    tovrin::MathChannelDefinition definition;
    definition.id = "math/lp";
    definition.name = "低通";
    definition.inputX = instrumentPath("/ch1");
    definition.lowPass = tovrin::LowPassSettings{2, 10.0};
    return definition;
}

// A calculated channel as the engine describes it.
inline tovrin::ChannelDescriptor mathChannel() {
    return tovrin::calculatedChannelDescriptor(ratiometricBridge(), sumDefinition());
}

// What a recording started at a fixed moment with these channels writes.
inline QString metadataOf(const std::vector<tovrin::ChannelDescriptor>& channels, bool realDevices = true) {
    tovrin::desktop::RecordingMetadataInputs inputs;
    inputs.softwareVersion = QStringLiteral("1.6.2");
    inputs.realDevices = realDevices;
    inputs.deviceInfo = QStringLiteral("VMT620 A1 · 固件 0.17.11");
    inputs.createdAt = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 8, 9), QTimeZone(8 * 3600));
    inputs.channels = channels;
    return tovrin::desktop::composeRecordingMetadata(inputs);
}

} // namespace testsupport
