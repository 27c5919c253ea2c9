/*
 * Turns a decoded TEDS record into a channel's sensor label, bridge settings and quantity
 * category. Text stored in the record is preferred, and the numeric manufacturer and unit codes
 * are looked up only when that text is absent or names no category. The functions keep no state,
 * and the settings take their range from the rounding function here.
 */
#include "desktop/controller/teds_nameplate.h"

#include "core/physical_quantities.h"
#include "core/units.h"
#include "sources/vmt620/teds_names.h"

#include <cmath>

namespace tovrin::desktop {

std::optional<std::string> tedsSensorLabel(const vmt620::TedsReadResult& read, const vmt620::TedsRecord& record) {
    std::string label;
    if (!record.manufacturerText.empty() && !record.modelText.empty()) {
        label = record.manufacturerText + " · " + record.modelText;
    } else if (!record.manufacturerText.empty() || !record.modelText.empty()) {
        label = record.manufacturerText.empty() ? record.modelText : record.manufacturerText;
    } else {
        // The check relies on the name table answering exactly "Unknown" for an ID without a name;
        // with a different wording that text would end up in the label.
        const std::string manufacturer = vmt620::tedsManufacturerName(read.manufacturerId);
        if (manufacturer != "Unknown") {
            label = manufacturer + " #" + std::to_string(read.modelNumber);
        }
    }
    if (label.empty()) {
        return std::nullopt;
    }
    return label;
}

double tedsNameplateRange(double fullScale) {
    // The negated comparison also lets NaN through unchanged. Without this branch 0.0004 would
    // become 0.4 after scaling and round to 0, giving a range of zero.
    if (!(fullScale >= 0.001)) {
        return fullScale;
    }
    return std::round(fullScale * 1000.0) / 1000.0;
}

BridgeSettings tedsBridgeSettings(const vmt620::TedsRecord& record) {
    BridgeSettings settings;
    settings.unitCode = record.unitCode;
    settings.sensitivityMvPerV = record.sensitivityMvPerV;
    settings.range = tedsNameplateRange(record.fullScale);
    settings.valid = true;
    return settings;
}

std::string tedsQuantityCategory(const vmt620::TedsRecord& record) {
    if (isQuantityCategory(record.typeText)) {
        return record.typeText;
    }
    const std::optional<UnitInfo> unit = deviceUnitInfo(record.unitCode);
    return unit ? quantityCategoryForUnit(unit->symbol) : std::string();
}

} // namespace tovrin::desktop
