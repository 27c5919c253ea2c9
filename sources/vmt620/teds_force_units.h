#pragma once

// The force-unit row of a device unit code, for the TEDS encoder.

#include "sources/vmt620/teds.h"

namespace tovrin::vmt620 {

std::optional<ForceUnit> forceUnitByCode(std::uint8_t unitCode);

} // namespace tovrin::vmt620
