#pragma once

// What a bridge sensor's TEDS gives the channel it is plugged into: a sensor
// label, the nameplate and the quantity category.

#include "core/channel_descriptor.h"
#include "core/device_records.h"

#include <optional>
#include <string>

namespace tovrin::desktop {

// MFR and MODEL joined by " · ", or the one that is given; without either, the
// manufacturer's table name, " #" and the model number, unless the
// manufacturer is unknown. None when that gives nothing.
std::optional<std::string> tedsSensorLabel(const vmt620::TedsReadResult& read, const vmt620::TedsRecord& record);

// The full scale rounded to 3 decimals, half away from zero; full scales below
// 0.001 stay as they are so that they do not round to nothing.
double tedsNameplateRange(double fullScale);

// The nameplate of the record: its unit code, sensitivity and rounded range.
BridgeSettings tedsBridgeSettings(const vmt620::TedsRecord& record);

// The catalogue category of the record's TYPE text, else the one of its unit;
// empty when neither names one.
std::string tedsQuantityCategory(const vmt620::TedsRecord& record);

} // namespace tovrin::desktop
