#pragma once

// The nameplate object of a voltage-output sensor, as kept in the archive's
// nameplate files and in recording metadata.

#include "core/channel_descriptor.h"

#include <QJsonObject>

#include <cstdint>
#include <string>

namespace tovrin::desktop {

// Sensor classes of the nameplate rules: those of tovrin::SensorClass and
// one more for engineering inputs.
inline constexpr std::uint32_t kEngineeringSensorClass = 4;

// 0 bridge, 1 IEPE, 2 displacement voltage input, 3 direct-voltage input,
// 4 engineering input.
std::uint32_t nameplateSensorClass(const ChannelDescriptor& channel);

// The nameplate of an object: "sensitivity" and "zeroVolts" numbers, "unitCode"
// a number when present (default m/s² for IEPE, else the class's default
// unit) naming a known unit, "range" a number when present (absent: 0). An
// IEPE sensitivity in m/s² without "perOutputUnit" true is per g and is
// converted. invalid_argument "无效的电压传感器铭牌参数" (translated) otherwise.
VoltageNameplate parseVoltageNameplate(const QJsonObject& object, std::uint32_t sensorClass);

// "sensitivity", "zeroVolts", "unitCode", "range" and "perOutputUnit" true.
QJsonObject voltageNameplateJson(const VoltageNameplate& nameplate);

// The simulated bridge sensor's file: the nameplate object (sensitivity in
// mV/V, zero volts 0) with the sensor serial text as "serial".
QJsonObject simulatedBridgeNameplateJson(const VoltageNameplate& nameplate, const std::string& serial);

} // namespace tovrin::desktop
