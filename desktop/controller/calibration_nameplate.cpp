/*
 * Translates sensor nameplates between JSON and VoltageNameplate. The sensor class taken from the
 * channel selects the default unit and whether an old per-g sensitivity needs converting; parsing
 * either returns a complete nameplate or throws. Written objects are marked as already per output
 * unit, so reading them back leaves the sensitivity unchanged.
 */
#include "desktop/controller/calibration_nameplate.h"

#include "core/translation.h"
#include "core/units.h"

#include <QJsonValue>

#include <cmath>
#include <stdexcept>

namespace tovrin::desktop {
namespace {

// Standard gravity: converts a sensitivity per g into one per m/s².
constexpr double kStandardGravity = 9.80665;

[[noreturn]] void invalidNameplate() {
    throw std::invalid_argument(trStdString("无效的电压传感器铭牌参数"));
}

std::uint8_t defaultNameplateUnit(std::uint32_t sensorClass) {
    // IEPE nameplates default to m/s², not to the g of a new IEPE channel.
    return sensorClass == SensorClass::iepe ? kUnitMetrePerSecondSquared : defaultUnitCode(sensorClass);
}

std::uint8_t unitCodeOf(const QJsonObject& object, std::uint32_t sensorClass) {
    const QJsonValue stored = object.value(QStringLiteral("unitCode"));
    // Only an absent key takes the default; a null that is present fails the number check below.
    if (stored.isUndefined()) {
        const std::uint8_t code = defaultNameplateUnit(sensorClass);
        // The default passes the same lookup as a stored code, so the function returns only codes
        // unitInfo knows.
        if (!unitInfo(code)) {
            invalidNameplate();
        }
        return code;
    }
    const double code = stored.toDouble(-1.0);
    // The bounds come before the cast, because converting a negative or oversized double to an
    // unsigned integer is undefined. 5.5 fails the floor test, and 256 would not fit the returned
    // byte.
    if (!stored.isDouble() || code != std::floor(code) || code < 0.0 || code > 255.0 ||
        !unitInfo(static_cast<std::uint32_t>(code))) {
        invalidNameplate();
    }
    return static_cast<std::uint8_t>(code);
}

} // namespace

std::uint32_t nameplateSensorClass(const ChannelDescriptor& channel) {
    switch (channel.input) {
    case InputKind::bridge: return SensorClass::bridge;
    case InputKind::iepe: return SensorClass::iepe;
    case InputKind::voltage:
        return channel.directVoltage ? SensorClass::directVoltage : SensorClass::displacementVoltage;
    default: return kEngineeringSensorClass;
    }
}

VoltageNameplate parseVoltageNameplate(const QJsonObject& object, std::uint32_t sensorClass) {
    const QJsonValue sensitivity = object.value(QStringLiteral("sensitivity"));
    const QJsonValue zeroVolts = object.value(QStringLiteral("zeroVolts"));
    const QJsonValue range = object.value(QStringLiteral("range"));
    if (!sensitivity.isDouble() || !zeroVolts.isDouble() || !(range.isUndefined() || range.isDouble())) {
        invalidNameplate();
    }
    VoltageNameplate nameplate;
    // The unit must be settled first, since the conversion below depends on it.
    nameplate.unitCode = unitCodeOf(object, sensorClass);
    nameplate.sensitivity = sensitivity.toDouble();
    const bool perOutputUnit = object.value(QStringLiteral("perOutputUnit")).toBool(false);
    // 98.0665 per g becomes 10 per m/s². A flag that is absent or not a boolean counts as false
    // and leads to the division.
    if (sensorClass == SensorClass::iepe && nameplate.unitCode == kUnitMetrePerSecondSquared && !perOutputUnit) {
        nameplate.sensitivity /= kStandardGravity;
    }
    nameplate.zeroVolts = zeroVolts.toDouble();
    nameplate.range = range.toDouble(0.0);
    return nameplate;
}

QJsonObject voltageNameplateJson(const VoltageNameplate& nameplate) {
    // Without the true flag, a stored IEPE value of 10 in m/s² would be divided again on the next
    // read and come back as about 1.02.
    return QJsonObject{{QStringLiteral("sensitivity"), nameplate.sensitivity},
                       {QStringLiteral("zeroVolts"), nameplate.zeroVolts},
                       {QStringLiteral("unitCode"), nameplate.unitCode},
                       {QStringLiteral("range"), nameplate.range},
                       {QStringLiteral("perOutputUnit"), true}};
}

QJsonObject simulatedBridgeNameplateJson(const VoltageNameplate& nameplate, const std::string& serial) {
    QJsonObject object = voltageNameplateJson(nameplate);
    // Replaces the value the shared object already holds, whatever zero the nameplate has.
    object.insert(QStringLiteral("zeroVolts"), 0.0);
    object.insert(QStringLiteral("serial"), QString::fromStdString(serial));
    return object;
}

} // namespace tovrin::desktop
