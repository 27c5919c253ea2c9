#pragma once

// IEEE 1451.4 TEDS of bridge sensors: the instrument's read answer, the
// decoding of Basic TEDS plus template 33, and the reverse encoding.

#include "core/device_records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::vmt620 {

// What encodeTeds writes into a sensor's memory.
struct TedsImageSpec {
    std::uint16_t manufacturerId = 0;
    std::uint16_t modelNumber = 0;
    char versionLetter = 0; // 0 or ' ' for none, else 'A' to 'Z'
    std::uint8_t versionNumber = 0;
    std::uint32_t serialNumber = 0;
    std::string manufacturerText;
    std::string modelText;
    std::string typeText;
    std::uint8_t unitCode = 4;
    double physicalMin = 0.0;
    double physicalMax = 0.0;
    double sensitivityMvPerV = 0.0;
    std::uint8_t bridgeType = 2; // TEDS codes: 0 quarter, 1 half, 2 full
    double bridgeImpedanceOhms = 0.0;
    double responseTimeSeconds = 0.0;
    double excitationNominalVolts = 0.0;
    double excitationMinVolts = 0.0;
    double excitationMaxVolts = 0.0;
    std::uint16_t calibrationDays = 0;
    std::string calibrationInitials;
    std::uint16_t calibrationPeriodDays = 0;
    std::uint16_t measurementLocationId = 0;
};

// A force unit the instrument adds to the TEDS units; a TEDS itself stores
// newtons and names the unit in its user data ("UNIT=kN").
struct ForceUnit {
    std::string_view symbol;
    std::uint8_t unitCode = 0;
    double newtonsPerUnit = 1.0;
};

// The encoded image is always 128 bytes in paged form.
inline constexpr std::size_t kTedsImageSize = 128;

// The template id of the bridge sensor TEDS, the one template read and written.
inline constexpr std::uint8_t kBridgeTemplate = 33;

// The 0x84 answer (4-byte error form or 44 + L bytes). Throws
// std::invalid_argument for a frame of the wrong shape; the instrument's own
// failures arrive as a non-zero status.
TedsReadResult parseTedsResponse(std::span<const std::uint8_t> frame);

// The template-33 record of an image, or none when the image is not usable.
// Never throws.
std::optional<TedsRecord> decodeTeds(const std::uint8_t* bytes, std::size_t size);

// A template id from 25 to 43 found in the image, else 0. Never throws.
std::uint8_t tedsTemplateId(const std::uint8_t* bytes, std::size_t size);

// A 128-byte paged image, or std::invalid_argument with the user-facing text.
std::vector<std::uint8_t> encodeTeds(const TedsImageSpec& spec);

// The force unit whose symbol matches, ignoring case.
std::optional<ForceUnit> tedsForceUnit(std::string_view symbol);

} // namespace tovrin::vmt620
