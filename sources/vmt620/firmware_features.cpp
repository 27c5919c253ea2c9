/*
 * Packs a firmware version into one comparable number and derives from it whether the version is
 * accepted and what it can do. The two answers are independent: firmwareFeatures fills in features
 * for a refused version too, so acceptance has to be asked for separately.
 */
#include "sources/vmt620/firmware_features.h"

namespace tovrin::vmt620 {

std::uint32_t firmwareVersionCode(const DeviceIdentity& identity) {
    return versionCode(identity.firmwareMajor, identity.firmwareMinor, identity.firmwarePatch);
}

// The accepted ranges leave gaps: 0.15.0 to 0.17.6, everything from 0.17.20 up to 1.0.0, and
// everything above 1.0.99 are refused.
bool firmwareAccepted(std::uint32_t code) {
    return code < versionCode(0, 15, 0) || (code >= versionCode(0, 17, 7) && code <= versionCode(0, 17, 19)) ||
           (code >= versionCode(1, 0, 0) && code <= versionCode(1, 0, 99));
}

FirmwareFeatures firmwareFeatures(std::uint32_t code) {
    // The major-minor conditions ignore the patch.
    const std::uint32_t majorMinor = code & ~0xFFU;
    FirmwareFeatures features;
    // Thresholds without an upper end also hold for later major versions: 1.0.0 is 65536, above
    // 0.17.18 at 4370.
    features.elevenPointCalibration = code >= versionCode(0, 17, 8);
    features.electricalTables = code >= versionCode(0, 17, 11);
    features.chopSelection = code >= versionCode(0, 17, 12);
    features.portableCalibration = code >= versionCode(0, 17, 13);
    features.countedFrames = majorMinor >= versionCode(0, 13, 0);
    features.fixedGain = majorMinor >= versionCode(0, 14, 0);
    features.serialSuffixTrim = code >= versionCode(0, 17, 15);
    features.measurementTypeRequired = code >= versionCode(0, 17, 16);
    features.tedsMemoryPages = code >= versionCode(0, 17, 17);
    features.tedsBurning = code >= versionCode(0, 17, 18);
    // Unlike the features above, this one has upper ends: 0.17.20 does not get it.
    features.excitationSettleWait = (code >= versionCode(0, 17, 10) && code <= versionCode(0, 17, 19)) ||
                                    (code >= versionCode(1, 0, 0) && code <= versionCode(1, 0, 99));
    return features;
}

} // namespace tovrin::vmt620
