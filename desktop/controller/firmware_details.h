#pragma once

// What the controller takes from an instrument's firmware version.

#include <QString>

#include <cstdint>

namespace tovrin::desktop {

struct FirmwareVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
};

// How many loading points the instrument stores: 11 after 0.17.7, else 10.
std::uint32_t calibrationPointLimit(FirmwareVersion version);

// The raw-code basis of the firmware's ADC codes, which a stored calibration
// records so that it is never applied to codes of another basis; empty for
// firmware whose basis is not named.
QString rawCodeBasis(FirmwareVersion version);

} // namespace tovrin::desktop
