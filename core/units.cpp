/*
 * Holds the table of engineering units and answers lookups by unit code. A code is also its row's
 * index, which is checked at compile time, so each lookup is a bounds check and an array access.
 * The device and host tables are two views of the one array, split after the last device code. The
 * text functions replace a few stored symbols with the form to show and return an empty string for
 * an unknown code.
 */
#include "core/units.h"

#include <array>

namespace tovrin {
namespace {

// Codes are shared with devices and files, so existing rows must keep their places. A new display
// unit goes at the end, and kUnitCount grows with it.
constexpr std::array<UnitInfo, kUnitCount> kUnits{{
    {0, "K", "K（开尔文）"},
    {1, "C", "°C（摄氏度）"},
    {2, "strain", "strain（应变）"},
    {3, "microstrain", "µε（微应变）"},
    {4, "N", "N（牛顿）"},
    {5, "lb", "lb（磅力）"},
    {6, "kgf", "kgf（千克力）"},
    {7, "m/s2", "m/s²（加速度）"},
    {8, "g(acc)", "g(acc)（重力加速度）"},
    {9, "Nm/rad", "N·m/rad"},
    {10, "Nm", "N·m（扭矩）"},
    {11, "oz-in", "oz-in（扭矩）"},
    {12, "Pa", "Pa（帕斯卡）"},
    {13, "psi", "psi（磅力/平方英寸）"},
    {14, "kg", "kg（千克）"},
    {15, "g", "g（克）"},
    {16, "m", "m（米）"},
    {17, "mm", "mm（毫米）"},
    {18, "in", "in（英寸）"},
    {19, "m/s", "m/s"},
    {20, "mph", "mph"},
    {21, "fps", "ft/s"},
    {22, "rad", "rad（弧度）"},
    {23, "deg", "°（角度）"},
    {24, "rad/s", "rad/s"},
    {25, "rpm", "rpm"},
    {26, "Hz", "Hz"},
    {27, "g/L", "g/L"},
    {28, "kg/m3", "kg/m³"},
    {29, "mol/m3", "mol/m³"},
    {30, "mol/L", "mol/L"},
    {31, "m3/m3", "m³/m³"},
    {32, "L/L", "L/L"},
    {33, "kg/s", "kg/s"},
    {34, "m3/s", "m³/s"},
    {35, "m3/h", "m³/h"},
    {36, "gpm", "gpm"},
    {37, "cfm", "cfm"},
    {38, "L/min", "L/min"},
    {39, "RH", "RH（相对湿度）"},
    {40, "%", "%（百分比）"},
    {41, "V", "V（伏特）"},
    {42, "Vrms", "Vrms"},
    {43, "A", "A（安培）"},
    {44, "Arms", "Arms"},
    {45, "W", "W（瓦特）"},
    {46, "gf", "gf（克力，设备扩展）"},
    {47, "kN", "kN（千牛，设备扩展）"},
    {48, "tf", "tf（吨力，设备扩展）"},
    {49, "ozf", "ozf（盎司力，设备扩展）"},
    {50, "mN", "mN（毫牛，设备扩展）"},
    {51, "Ω", "Ω"},
    {52, "rad/s²", "rad/s²"},
    {53, "J", "J"},
    {54, "pC", "pC"},
    {55, "mA", "mA"},
    {56, "1", "1"},
    {57, "count", "count"},
    {58, "°C", "°C"},
}};

// Also catches a table with too few rows: the missing ones are filled with code 0, which does not
// match their index.
constexpr bool codesMatchIndices() {
    for (std::size_t i = 0; i < kUnits.size(); ++i) {
        if (kUnits[i].code != i) {
            return false;
        }
    }
    return true;
}
static_assert(codesMatchIndices(), "a unit's code is its row index");

} // namespace

std::span<const UnitInfo> deviceUnitTable() {
    // The constant is the last code, not a count, hence the + 1: this takes 51 rows, and
    // hostUnitTable takes the other 8 of the 59.
    return std::span<const UnitInfo>(kUnits).first(kLastDeviceUnitCode + 1);
}

std::span<const UnitInfo> hostUnitTable() {
    return std::span<const UnitInfo>(kUnits).subspan(kLastDeviceUnitCode + 1);
}

std::optional<UnitInfo> deviceUnitInfo(std::uint32_t code) {
    // Refuses display-only codes that unitInfo accepts: 51 gives nothing here but a row there.
    if (code > kLastDeviceUnitCode) {
        return std::nullopt;
    }
    return kUnits[code];
}

std::optional<UnitInfo> unitInfo(std::uint32_t code) {
    // kNoUnitCode, 255, ends here too and gives no row.
    if (code >= kUnitCount) {
        return std::nullopt;
    }
    return kUnits[code];
}

std::uint8_t defaultUnitCode(std::uint32_t sensorClass) {
    switch (sensorClass) {
    case SensorClass::bridge: return kUnitNewton;
    case SensorClass::iepe: return kUnitGravityAcceleration;
    case SensorClass::displacementVoltage: return kUnitMillimetre;
    case SensorClass::directVoltage: return kUnitVolt;
    // An unknown class is not an error; unitSymbol turns the code returned here into an empty
    // string.
    default: return kNoUnitCode;
    }
}

std::string unitSymbol(std::uint32_t code) {
    // Row 7 stores the plain "m/s2", so the form with the superscript has to be supplied before
    // the table is read.
    if (code == kUnitMetrePerSecondSquared) {
        return "m/s²";
    }
    if (code >= kUnitCount) {
        return {};
    }
    return std::string(kUnits[code].symbol);
}

std::string sensitivityUnitLabel(std::uint32_t code) {
    // The brackets keep the whole unit in the denominator; without them the label would read
    // mV/m/s².
    if (code == kUnitMetrePerSecondSquared) {
        return " mV/(m/s²)";
    }
    // Row 8 stores "g(acc)", which would otherwise give " mV/g(acc)".
    if (code == kUnitGravityAcceleration) {
        return " mV/g";
    }
    if (code >= kUnitCount) {
        return {};
    }
    // Code 4, for example, gives " mV/N".
    return " mV/" + std::string(kUnits[code].symbol);
}

} // namespace tovrin
