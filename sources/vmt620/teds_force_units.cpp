/*
 * Finds a force unit by its symbol, ignoring case, or by its device unit code. Both lookups scan
 * one table, return a copy of the first matching row, and give nullopt when none matches, so codes
 * must stay unique and symbols must differ by more than case.
 */
#include "sources/vmt620/teds_force_units.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tovrin::vmt620 {

namespace {

// The last value is the unit's size in newtons: 1 tf is 9806.65 N.
constexpr std::array<ForceUnit, 5> kForceUnits = {{
    {"gf", 46, 0.00980665},
    {"kN", 47, 1000.0},
    {"tf", 48, 9806.65},
    {"ozf", 49, 0.2780138509537812},
    {"mN", 50, 0.001},
}};

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, hence the unsigned
               // step.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::optional<ForceUnit> tedsForceUnit(std::string_view symbol) {
    for (const ForceUnit& unit : kForceUnits) {
        if (equalIgnoringCase(unit.symbol, symbol)) {
            return unit;
        }
    }
    return std::nullopt;
}

std::optional<ForceUnit> forceUnitByCode(std::uint8_t unitCode) {
    for (const ForceUnit& unit : kForceUnits) {
        if (unit.unitCode == unitCode) {
            return unit;
        }
    }
    return std::nullopt;
}

} // namespace tovrin::vmt620
