#pragma once

#include "core/channel_scale.h"
#include "core/sample_rate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovrin {

enum class InputKind : std::int32_t {
    bridge = 0,
    iepe = 1,
    voltage = 2,
    engineering = 3, // a measurement type other than bridge, IEPE or voltage
};

// The input modes the instrument reports and accepts.
enum class MeasurementType : std::uint8_t {
    voltage = 0,
    iepe = 1,
    charge = 2,
    bridge = 3,
    current = 4,
    potentiometer = 5,
    resistance = 6,
    temperature = 7,
    ttl = 8,
};

// ChannelDescriptor::bridgeType values.
namespace BridgeType {
inline constexpr std::uint32_t full = 0;
inline constexpr std::uint32_t half = 1;
inline constexpr std::uint32_t quarter = 2;
} // namespace BridgeType

// Nameplate of a bridge sensor.
struct BridgeSettings {
    std::uint8_t unitCode = 0;      // valid below 59
    double sensitivityMvPerV = 0.0; // non-zero, magnitude at most 100
    double range = 0.0;             // above 0, at most 16777.215
    bool valid = false;
};

// Nameplate of a sensor with voltage output.
struct VoltageNameplate {
    double sensitivity = 0.0; // mV per unit (IEPE, voltage) or V per unit (engineering)
    double zeroVolts = 0.0;
    std::uint8_t unitCode = 0;
    double range = 0.0; // 0: not given
};

struct SensorInfo {
    std::string id;
    std::string name;
    std::string serial;
    std::string unit;
    std::optional<BridgeSettings> bridgeSettings;
    std::uint8_t direction = 0; // 0: positive is tension; 1: compression
    std::optional<VoltageNameplate> voltageNameplate;
};

// The instrument's table from raw codes to the electrical input in microvolts.
struct DeviceElectricalTable {
    std::uint32_t sequence = 0;
    std::uint32_t profile = 0;
    std::uint32_t rateMsps = 0;
    std::uint16_t gain = 0;
    bool chop = false;
    std::vector<std::pair<double, double>> points; // (raw code, microvolts), at most 11
};

// The quantity the user assigned to a channel.
struct PhysicalQuantity {
    std::string category; // catalogue key, or "custom"
    std::string label;    // used only with "custom"
    bool useDefaultUnit = false;
};

// The channel's current measurement type together with the types the device
// offers; present only when the device reports measurement types.
struct ChannelMeasurementTypes {
    MeasurementType current = MeasurementType::bridge;
    std::vector<MeasurementType> supported;
};

// The complete description of one channel, shared by sources, the engine,
// recording metadata and the interface.
struct ChannelDescriptor {
    std::string id;
    std::string name;
    std::string deviceId;
    std::string deviceName;
    std::string groupId; // channels converted together by one converter
    std::string clockId; // clock domain of the sample times
    InputKind input = InputKind::bridge;
    SampleRate rate = kDefaultSampleRate;
    std::uint16_t gain = 32;
    bool sixWire = false;
    std::vector<SampleRate> supportedRates;
    std::vector<std::uint16_t> supportedGains;
    SensorInfo sensor;
    ChannelScale scale;
    bool simulated = true;
    bool calculated = false;       // derived, not measured at an input
    bool deviceCalculated = false; // computed by the device (the "/voltage" channel)
    bool deviceElectricalByChop = false;
    std::optional<DeviceElectricalTable> deviceElectrical;
    bool electricalChopPair = false;
    bool inputModeSwitchable = false;
    std::optional<double> voltageLimit; // volts (±)
    std::string inputCalibrationRevision;
    std::vector<double> supportedVoltageLimits;
    bool directVoltage = false;
    std::uint32_t bridgeType = BridgeType::full;
    std::vector<std::uint32_t> supportedBridgeTypes;
    std::optional<double> bridgeExcitationVolts;
    std::vector<double> supportedExcitationVolts;
    std::optional<double> bridgeLimitMvPerV; // mV/V (±)
    std::optional<ChannelMeasurementTypes> measurementType;
    std::optional<PhysicalQuantity> physicalQuantity;
};

// Suffix of a bridge channel's voltage companion channel id.
inline constexpr const char* kVoltageChannelSuffix = "/voltage";

// Whether x, a sample's own value (raw code for bridge, volts otherwise), is
// beyond the channel's input range. Calculated channels have no range test.
bool channelOverRange(const ChannelDescriptor& channel, double x);
// The magnitude above which a value is beyond the channel's input range
// (infinity when no value is): channelOverRange is |x| above it.
double channelRawLimit(const ChannelDescriptor& channel);

} // namespace tovrin
