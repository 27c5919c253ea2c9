/*
 * Builds descriptors for channels computed in software by copying a base channel and overwriting
 * what no longer applies. derivedFrom does the shared part, then each public function adds its own
 * name, sensor texts and unit. The filter also sets a new rate, while a calculated channel keeps
 * the rate of its base.
 */
#include "core/derived_channel_descriptor.h"

#include "core/butterworth_low_pass.h"
#include "core/low_pass_channel.h"

namespace tovrin {
namespace {

// What every derived channel replaces of the channel it derives from; the
// rest (clock, input kind, gain, bridge and measurement settings, quantity)
// stays as the base has it.
ChannelDescriptor derivedFrom(const ChannelDescriptor& base, const MathChannelDefinition& definition,
                              const char* revision) {
    // Starting from a copy means that a field added to ChannelDescriptor is inherited unless it is
    // reset below.
    ChannelDescriptor derived = base;
    derived.id = definition.id;
    derived.deviceId = "math";
    derived.deviceName = "数字运算";
    derived.groupId = "math";
    derived.supportedRates.clear();
    derived.supportedGains.clear();
    derived.sensor = SensorInfo{};
    derived.sensor.id = definition.id;
    // A fresh scale drops the base's points, offset and output range, which would otherwise be
    // applied to values already converted. With valid set, applyScale then computes 1 * x + 0.
    derived.scale = ChannelScale{};
    derived.scale.revision = revision;
    derived.scale.factor = 1.0;
    derived.scale.offset = 0.0;
    derived.scale.valid = true;
    derived.calculated = true;
    // Left set from the base, this flag would make signalChainText describe the channel as
    // computed by the device.
    derived.deviceCalculated = false;
    derived.deviceElectricalByChop = false;
    derived.deviceElectrical.reset();
    derived.electricalChopPair = false;
    return derived;
}

} // namespace

ChannelDescriptor filterChannelDescriptor(const ChannelDescriptor& input, const MathChannelDefinition& definition) {
    ChannelDescriptor derived = derivedFrom(input, definition, kButterworthLowPassRevision);
    derived.name = input.name + " · 低通";
    // A missing low-pass definition and a divisor of 0 both end up as 1, so decimatedRate is not
    // handed a zero.
    const std::uint32_t divisor = definition.lowPass ? definition.lowPass->divisor : 1;
    derived.rate = decimatedRate(input.rate, divisor == 0 ? 1 : divisor);
    derived.sensor.name = "Butterworth IIR 低通";
    derived.sensor.serial = "软件滤波";
    // An invalid scale passes raw values through unchanged, so the filtered values are still
    // counts.
    derived.sensor.unit = input.scale.valid ? input.sensor.unit : "count";
    return derived;
}

ChannelDescriptor calculatedChannelDescriptor(const ChannelDescriptor& base, const MathChannelDefinition& definition) {
    ChannelDescriptor derived = derivedFrom(base, definition, kCalculatedScaleRevision);
    derived.name = definition.name;
    derived.sensor.name = "公式：" + definition.expression;
    derived.sensor.serial = "软件运算";
    derived.sensor.unit = definition.unit.empty() ? "1" : definition.unit;
    return derived;
}

} // namespace tovrin
