#pragma once

// Display names of the codes a TEDS read reports.

#include <cstdint>
#include <string>

namespace tovrin::vmt620 {

// TEDS bridge-type codes (0 quarter, 1 half, 2 full); note that the channel
// descriptor counts bridge types the other way round.
std::string bridgeTypeName(std::uint32_t code);
std::string tedsManufacturerName(std::uint32_t id);
std::string tedsTemplateName(std::uint32_t id);
std::string oneWireFamilyName(std::int32_t familyCode);

} // namespace tovrin::vmt620
