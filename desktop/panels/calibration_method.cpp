/*
 * Works out from a channel descriptor which multi-point calibration applies, whether its bridge
 * nameplate can be used for conversion, and a text key of its configuration. Nothing is stored
 * here: each function computes its answer from its arguments, so a caller detects a changed setup
 * by keeping the last key and comparing.
 */
#include "desktop/panels/calibration_method.h"

#include "core/units.h"

#include <QString>

namespace tovrin::desktop {

namespace {

// The method code of the context key: the input kind for bridge and IEPE,
// 2 for a voltage sensor, 3 for a direct voltage, 4 for engineering inputs.
int methodCode(const ChannelDescriptor& channel) {
    switch (channel.input) {
    // The direct-voltage flag enters the key only through this code, so merging the two values
    // would hide a switch between them.
    case InputKind::voltage: return channel.directVoltage ? 3 : 2;
    case InputKind::engineering: return 4;
    default: return static_cast<int>(channel.input);
    }
}

// 17 significant digits tell any two different finite doubles apart; 0.1 becomes
// 0.10000000000000001.
std::string number(double value) {
    return QString::number(value, 'g', 17).toStdString();
}

} // namespace

CalibrationMethod calibrationMethodFor(const ChannelDescriptor* channel) {
    if (!channel || channel->calculated) {
        return CalibrationMethod::none;
    }
    switch (channel->input) {
    case InputKind::bridge: return CalibrationMethod::bridge;
    case InputKind::iepe: return CalibrationMethod::iepe;
    case InputKind::engineering: return CalibrationMethod::engineering;
    case InputKind::voltage: break;
    }
    // The direct-voltage flag decides only while no quantity is known. Once there is one, its
    // category wins: a direct-voltage channel with category "displacement" gets lvdt.
    if (!channel->physicalQuantity) {
        return channel->directVoltage ? CalibrationMethod::voltage : CalibrationMethod::lvdt;
    }
    const std::string& category = channel->physicalQuantity->category;
    return category == "voltage"        ? CalibrationMethod::voltage
           : category == "displacement" ? CalibrationMethod::lvdt
                                        : CalibrationMethod::voltageReference;
}

bool isVoltageMethod(CalibrationMethod method) {
    return method == CalibrationMethod::voltage || method == CalibrationMethod::lvdt ||
           method == CalibrationMethod::voltageReference;
}

bool hasPointTable(CalibrationMethod method) {
    return method == CalibrationMethod::bridge || method == CalibrationMethod::iepe || isVoltageMethod(method);
}

bool isTtlInput(const ChannelDescriptor& channel) {
    // An empty list of supported types rules TTL out, whatever the current type says.
    return channel.measurementType && !channel.measurementType->supported.empty() &&
           channel.measurementType->current == MeasurementType::ttl;
}

bool usableBridgeSettings(const ChannelDescriptor& channel) {
    const std::optional<BridgeSettings>& settings = channel.sensor.bridgeSettings;
    // A negative sensitivity passes, since only zero is excluded, while the range must lie above
    // zero.
    return settings && settings->valid && deviceUnitInfo(settings->unitCode) && settings->sensitivityMvPerV != 0.0 &&
           settings->range > 0.0;
}

bool onSensitivityConversion(const ChannelDescriptor& channel) {
    return usableBridgeSettings(channel) && channel.scale.valid && channel.scale.points.empty();
}

std::string methodContextKey(const ChannelDescriptor& channel, const std::vector<ChannelDescriptor>& channels) {
    std::string key = channel.id;
    const auto add = [&key](const std::string& part) {
        key += '/';
        key += part;
    };
    add(channel.sensor.serial);
    add(std::to_string(static_cast<int>(channel.input)));
    add(channel.inputCalibrationRevision);
    // A missing limit is written as 0, so it gives the same key as a limit of 0.
    add(number(channel.voltageLimit.value_or(0.0)));
    add(std::to_string(channel.gain));
    add(channel.sixWire ? "1" : "0");
    add(std::to_string(channel.sensor.direction));
    add(std::to_string(methodCode(channel)));
    add(std::to_string(channel.bridgeType));
    // A channel without a quantity still adds an empty part, which keeps the number of parts
    // before the companion's revision constant.
    add(channel.physicalQuantity ? channel.physicalQuantity->category : std::string());
    const std::string companion = channel.id + kVoltageChannelSuffix;
    for (const ChannelDescriptor& other : channels) {
        // The id alone is not enough: the companion must also be calculated by the device. Without
        // a match nothing is added, so the key also changes when the companion appears or goes
        // away.
        if (other.deviceCalculated && other.id == companion) {
            add(other.scale.revision);
        }
    }
    return key;
}

} // namespace tovrin::desktop
