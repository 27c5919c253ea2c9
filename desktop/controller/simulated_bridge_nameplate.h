#pragma once

// The nameplate a simulated bridge sensor keeps in the archive: bridge
// settings in mV/V with the sensor serial as text.

#include "core/channel_descriptor.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace tovrin::desktop {

struct SimulatedBridgeNameplate {
    BridgeSettings settings; // always valid
    std::optional<std::uint32_t> serial;
};

// The serial text as a decimal unsigned 32-bit number; "unknown" is serial 0
// and any other text gives none.
std::optional<std::uint32_t> simulatedSensorSerial(const QString& text);

// The nameplate of the file's object (bridge nameplate rules, unit N by
// default; invalid_argument "无效的电压传感器铭牌参数" translated) with its
// "serial".
SimulatedBridgeNameplate parseSimulatedBridgeNameplate(const QJsonObject& object);

} // namespace tovrin::desktop
