#pragma once

// What a firmware version of the instrument can do, and which versions the
// application trusts at all.

#include "sources/vmt620/device_status_frames.h"

#include <cstdint>

namespace tovrin::vmt620 {

// major x 65536 + minor x 256 + patch.
std::uint32_t firmwareVersionCode(const DeviceIdentity& identity);

constexpr std::uint32_t versionCode(std::uint32_t major, std::uint32_t minor, std::uint32_t patch) {
    return major * 65536 + minor * 256 + patch;
}

// Versions whose data units are known: 0.x.y with x below 15, 0.17.7 to
// 0.17.19 and 1.0.0 to 1.0.99.
bool firmwareAccepted(std::uint32_t versionCode);

struct FirmwareFeatures {
    bool elevenPointCalibration = false; // 0.17.8
    bool electricalTables = false;       // 0.17.11
    bool chopSelection = false;          // 0.17.12
    bool portableCalibration = false;    // 0.17.13
    bool countedFrames = false;          // 0.13
    bool fixedGain = false;              // 0.14
    bool serialSuffixTrim = false;       // 0.17.15
    bool measurementTypeRequired = false; // 0.17.16
    bool tedsMemoryPages = false;        // 0.17.17
    bool tedsBurning = false;            // 0.17.18
    bool excitationSettleWait = false;   // 0.17.10 to 0.17.19, 1.0.0 to 1.0.99
};

FirmwareFeatures firmwareFeatures(std::uint32_t versionCode);

} // namespace tovrin::vmt620
