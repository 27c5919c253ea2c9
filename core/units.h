#pragma once

// Engineering units, identified by the one-byte code that the instrument, TEDS
// sensor memories and calibration files share.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovrin {

// One row of the unit table; `code` equals the row's index.
struct UnitInfo {
    std::uint64_t code = 0;
    std::string_view symbol;      // as stored (code 7 is "m/s2"; see unitSymbol)
    std::string_view displayName; // shown in unit pickers
};

// Codes 0 to 45 are the IEEE 1451.4 physical-measurand codes, 46 to 50 the
// instrument's force-unit extensions: together what a device can store.
inline constexpr std::uint32_t kLastDeviceUnitCode = 50;
// Codes 51 to 58 are display units of the application only.
inline constexpr std::uint32_t kUnitCount = 59;
// The code that means "no unit".
inline constexpr std::uint8_t kNoUnitCode = 255;

// Well-known codes used by the defaults.
inline constexpr std::uint8_t kUnitCelsiusDevice = 1; // "C"
inline constexpr std::uint8_t kUnitNewton = 4;
inline constexpr std::uint8_t kUnitMetrePerSecondSquared = 7;
inline constexpr std::uint8_t kUnitGravityAcceleration = 8; // "g(acc)"
inline constexpr std::uint8_t kUnitMillimetre = 17;
inline constexpr std::uint8_t kUnitVolt = 41;

// Sensor classes of defaultUnitCode.
namespace SensorClass {
inline constexpr std::uint32_t bridge = 0;
inline constexpr std::uint32_t iepe = 1;
inline constexpr std::uint32_t displacementVoltage = 2; // voltage-output displacement sensor
inline constexpr std::uint32_t directVoltage = 3;
} // namespace SensorClass

// Rows 0 to 50, in code order.
std::span<const UnitInfo> deviceUnitTable();
// Rows 51 to 58, in code order.
std::span<const UnitInfo> hostUnitTable();

// The row of a code a device can store (0 to 50), else none.
std::optional<UnitInfo> deviceUnitInfo(std::uint32_t code);
// The row of any known code (0 to 58), else none.
std::optional<UnitInfo> unitInfo(std::uint32_t code);

// N for bridge sensors, g(acc) for IEPE, mm for voltage-output displacement
// sensors, V for direct voltage; 255 for anything else.
std::uint8_t defaultUnitCode(std::uint32_t sensorClass);

// The symbol to show: "m/s²" for code 7, the stored symbol for other known
// codes, empty for unknown codes.
std::string unitSymbol(std::uint32_t code);

// The unit of a voltage-output sensitivity, with its leading space: " mV/g"
// for code 8, " mV/(m/s²)" for 7, " mV/" and the symbol otherwise; empty for
// unknown codes.
std::string sensitivityUnitLabel(std::uint32_t code);

} // namespace tovrin
