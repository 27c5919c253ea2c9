/*
 * Turns an archived nameplate object into bridge settings and a serial, leaving the nameplate
 * rules to the shared voltage nameplate parser.
 */
#include "desktop/controller/simulated_bridge_nameplate.h"

#include "core/units.h"
#include "desktop/controller/calibration_nameplate.h"

#include <QJsonValue>

#include <charconv>

namespace tovrin::desktop {

// The whole text must be digits: a sign, a space or a trailing letter gives no serial. "007" gives
// 7, while "4294967296" is one past the 32-bit range and gives none.
std::optional<std::uint32_t> simulatedSensorSerial(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const char* const end = bytes.constData() + bytes.size();
    std::uint32_t serial = 0;
    const auto [stop, error] = std::from_chars(bytes.constData(), end, serial);
    if (!bytes.isEmpty() && error == std::errc() && stop == end) {
        return serial;
    }
    if (text == QLatin1String("unknown")) {
        return 0;
    }
    return std::nullopt;
}

SimulatedBridgeNameplate parseSimulatedBridgeNameplate(const QJsonObject& object) {
    const VoltageNameplate nameplate = parseVoltageNameplate(object, SensorClass::bridge);
    SimulatedBridgeNameplate parsed;
    parsed.settings.unitCode = nameplate.unitCode;
    parsed.settings.sensitivityMvPerV = nameplate.sensitivity;
    parsed.settings.range = nameplate.range;
    parsed.settings.valid = true;
    // A missing or non-text "serial" reads as empty text and gives no serial.
    parsed.serial = simulatedSensorSerial(object.value(QStringLiteral("serial")).toString());
    return parsed;
}

} // namespace tovrin::desktop
