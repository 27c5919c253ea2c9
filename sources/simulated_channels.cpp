/*
 * Builds the channel descriptors of two simulated instruments and rewrites a descriptor when its
 * measurement type changes. The bridge and digital channels come out with input kind, sensor and
 * scale set, while an analogue input gets only its identity, rates and type list, so
 * applySimulatedInputMode has to run on it afterwards. Nothing here remembers a switch: the ranges
 * and the excitation to restore come from the caller's state. Sensor ids and revisions are made
 * from fixed text, channel names and type numbers, so equal arguments give equal descriptors.
 */
#include "sources/simulated_channels.h"

#include "core/units.h"
#include "sources/simulated_signals.h"

#include <string>
#include <vector>

namespace tovrin {

namespace {

// A namespace-scope string may be constructed at program start, so the functions that use it
// should not be called from the static initialisers of another source file.
const std::string kMeasurementsDevice = "sim-measurements";

// Inputs 1 and 2 get the shortest list, 3 and 4 add charge, and from 5 on bridge, current and
// potentiometer replace iepe and charge. The number is not range checked: 0 falls in the first
// group and 9 in the last.
std::vector<MeasurementType> supportedTypesOf(int analogueNumber) {
    using enum MeasurementType;
    if (analogueNumber <= 2) {
        return {voltage, iepe};
    }
    if (analogueNumber <= 4) {
        return {voltage, iepe, charge};
    }
    return {voltage, bridge, current, potentiometer};
}

ChannelScale simulatedScale(std::string revision, double factor) {
    ChannelScale scale;
    scale.revision = std::move(revision);
    scale.factor = factor;
    scale.valid = true;
    return scale;
}

SensorInfo simulatedSensor(std::string id, std::string name, std::string serial, std::string unit) {
    SensorInfo sensor;
    sensor.id = std::move(id);
    sensor.name = std::move(name);
    sensor.serial = std::move(serial);
    sensor.unit = std::move(unit);
    return sensor;
}

// Common fields of the inputs of the multi-type device.
ChannelDescriptor measurementsChannel(const std::string& name) {
    ChannelDescriptor channel;
    channel.id = kMeasurementsDevice + "/" + name;
    channel.name = name;
    channel.deviceId = kMeasurementsDevice;
    channel.deviceName = "多类型采集器（模拟）";
    channel.clockId = kMeasurementsDevice + "/clock";
    channel.gain = 1;
    channel.supportedGains = {1};
    channel.sixWire = false;
    return channel;
}

// The axis letter of a simulated LVDT: X for AI1 through W for AI6.
std::string lvdtAxis(const std::string& channelName) {
    static constexpr std::string_view axes = "XYZUVW";
    // Only the last character counts, so AI3 gives Z. The range check keeps the index within the
    // six letters; an empty name or another ending gives an empty string.
    const char last = channelName.empty() ? '\0' : channelName.back();
    if (last < '1' || last > '6') {
        return {};
    }
    return std::string(1, axes[static_cast<std::size_t>(last - '1')]);
}

} // namespace

ChannelDescriptor simulatedBridgeChannel() {
    ChannelDescriptor channel;
    channel.id = "sim-bridge/ch1";
    channel.name = "AI1";
    channel.deviceId = "sim-bridge";
    channel.deviceName = "VMT620（模拟）";
    channel.groupId = "sim-bridge/adc";
    channel.clockId = "sim-bridge/clock";
    channel.input = InputKind::bridge;
    channel.rate = SampleRate{4800, 1};
    channel.gain = 32;
    channel.sixWire = false;
    channel.supportedRates = {{600, 1}, {1200, 1}, {2400, 1}, {4800, 1}};
    channel.supportedGains = {1, 2, 4, 8, 16, 32};
    channel.sensor = simulatedSensor("sensor-force-1", "测力传感器（模拟）", "DEMO-F001", "N");
    // The factor is the size of one raw code in the sensor's unit: rawCodeFor turns 35 N at 0.001
    // into code 35000.
    channel.scale = simulatedScale("sim-cal-1", 0.001);
    channel.bridgeExcitationVolts = 5.0;
    return channel;
}

ChannelDescriptor simulatedAnalogueInput(int number) {
    ChannelDescriptor channel = measurementsChannel("AI" + std::to_string(number));
    channel.groupId = kMeasurementsDevice + "/adc";
    channel.rate = SampleRate{12800, 1};
    channel.supportedRates = {{6400, 1}, {12800, 1}};
    channel.inputModeSwitchable = true;
    // Must be a type that supportedTypesOf lists for the same number: input 4 starts as iepe,
    // input 5 as bridge. Both functions split at 4, so moving the split in one means moving it in
    // the other.
    const MeasurementType initial = number <= 4 ? MeasurementType::iepe : MeasurementType::bridge;
    channel.measurementType = ChannelMeasurementTypes{initial, supportedTypesOf(number)};
    return channel;
}

ChannelDescriptor simulatedDigitalInput(int number) {
    ChannelDescriptor channel = measurementsChannel("DI" + std::to_string(number));
    // A sample group apart from the analogue inputs, which run at other rates, though both groups
    // carry the same device clock id.
    channel.groupId = kMeasurementsDevice + "/digital";
    channel.rate = SampleRate{1000, 1};
    channel.supportedRates = {{500, 1}, {1000, 1}};
    channel.inputModeSwitchable = false;
    channel.measurementType = ChannelMeasurementTypes{MeasurementType::ttl, {MeasurementType::ttl}};
    channel.input = InputKind::engineering;
    channel.sensor = simulatedSensor(channel.id + "/signal", "模拟信号", "DEMO-" + channel.name, "1");
    channel.scale = simulatedScale("sim-measurements-v1", 1.0);
    return channel;
}

void applySimulatedInputMode(ChannelDescriptor& channel, MeasurementType type,
                             const SimulatedChannelState& state) {
    // A descriptor without measurement types gets none here, yet the fields of the type are still
    // applied to it below.
    if (channel.measurementType) {
        channel.measurementType->current = type;
    }
    // The type's number is part of the id, so a switch also changes the sensor's identity. The
    // voltage case does not use it and names its sensor by axis.
    const std::string signalId = channel.id + "/signal/" + std::to_string(static_cast<unsigned>(type));

    // Cleared before the switch because each case sets only the fields its type uses; otherwise a
    // change from bridge to voltage would leave the bridge types and excitation behind.
    channel.voltageLimit.reset();
    channel.supportedVoltageLimits.clear();
    channel.supportedBridgeTypes.clear();
    channel.bridgeExcitationVolts.reset();
    channel.supportedExcitationVolts.clear();
    channel.inputCalibrationRevision.clear();

    switch (type) {
    case MeasurementType::voltage: {
        const std::string axis = lvdtAxis(channel.name);
        channel.input = InputKind::voltage;
        channel.voltageLimit = state.voltageRangeVolts;
        channel.supportedVoltageLimits = {10.0, 5.0};
        channel.inputCalibrationRevision = "sim-voltage-v1";
        channel.sensor = simulatedSensor("sim-lvdt-" + axis, "LVDT 位移传感器（模拟）", "DEMO-LVDT-" + axis, "V");
        // Takes the revision assigned above, so that assignment has to come first; the factor of
        // 1.0 leaves volts as volts.
        channel.scale = simulatedScale(channel.inputCalibrationRevision, 1.0);
        break;
    }
    case MeasurementType::iepe:
        channel.input = InputKind::iepe;
        channel.voltageLimit = state.iepeRangeVolts;
        channel.supportedVoltageLimits = {10.0, 5.0};
        channel.inputCalibrationRevision = "sim-iepe-v1";
        channel.sensor = simulatedSensor(signalId, "三轴加速度传感器（模拟）", "DEMO-A001",
                                         unitSymbol(defaultUnitCode(SensorClass::iepe)));
        // Volts to g for a 100 mV/(m/s²)-class accelerometer: 10 / 9.80665.
        channel.scale = simulatedScale("sim-cal-a1-g", 10.0 / 9.80665);
        break;
    case MeasurementType::bridge:
        channel.input = InputKind::bridge;
        channel.supportedBridgeTypes = {BridgeType::full, BridgeType::half, BridgeType::quarter};
        channel.bridgeExcitationVolts = state.excitationVolts;
        channel.supportedExcitationVolts = {10.0, 5.0};
        channel.sensor = simulatedSensor(signalId, "测力传感器（模拟）", "DEMO-" + channel.name, "N");
        channel.scale = simulatedScale("sim-cal-m1", 0.001);
        break;
    // Types without a case of their own, such as charge and current, take their unit from the
    // signal table. The lookup may return null, and the unit is then empty.
    default: {
        const SimulatedSignal* signal = simulatedSignalFor(type);
        channel.input = InputKind::engineering;
        channel.sensor = simulatedSensor(signalId, "模拟信号", "DEMO-" + channel.name, signal ? signal->unit : "");
        channel.scale = simulatedScale("sim-measurements-v1", 1.0);
        break;
    }
    }
}

} // namespace tovrin
