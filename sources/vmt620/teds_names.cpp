/*
 * Turns numeric TEDS codes into display text through fixed lookups that keep no state. A code
 * without an entry gets a fallback text rather than an exception, so a sensor with unlisted codes
 * can still be shown.
 */
#include "sources/vmt620/teds_names.h"

#include <array>

namespace tovrin::vmt620 {

std::string bridgeTypeName(std::uint32_t code) {
    switch (code) {
    case 0: return "1/4 桥";
    case 1: return "半桥";
    case 2: return "全桥";
    default: return "未知";
    }
}

std::string tedsManufacturerName(std::uint32_t id) {
    switch (id) {
    case 17: return "Vishay";
    case 18: return "Bruel & Kjaer";
    case 22: return "Honeywell";
    case 25: return "Endevco";
    case 28: return "Measurement Spec";
    case 29: return "Transducer Tech";
    case 30: return "PCB Piezotronics";
    case 31: return "Kistler";
    case 33: return "Futek";
    case 35: return "HBM";
    case 102: return "Interface";
    case 14000: return "TOVRIN";
    default: return "Unknown";
    }
}

std::string tedsTemplateName(std::uint32_t id) {
    // Position is the template id minus 25, so id 33 gives entry 8, "bridge (load/press)". Order
    // matters, and a new entry at the end needs the upper bound 43 below raised with it.
    static constexpr std::array<const char*, 19> kStandardTemplates = {
        "IEPE accel/force", "charge amp",    "mic preamp", "mic + preamp",  "condenser mic",
        "high-level voltage", "current loop", "resistive",  "bridge (load/press)", "LVDT/RVDT",
        "strain gauge",     "thermocouple",  "RTD",        "thermistor",    "potentiometer",
        "cal table",        "cal curve",     "freq response", "charge amp 2"};
    // Id 0 means that no template was named, which is kept apart from an id that is not listed.
    if (id == 0) {
        return "none";
    }
    if (id >= 25 && id <= 43) {
        return kStandardTemplates[id - 25];
    }
    return "unknown";
}

std::string oneWireFamilyName(std::int32_t familyCode) {
    switch (familyCode) {
    case 0x14: return "DS2430A";
    case 0x2D: return "DS2431/DS28E07";
    case 0x23: return "DS2433";
    default: return "Unknown";
    }
}

} // namespace tovrin::vmt620
