/*
 * Turns three fixed-length answers into structs by reading fields at fixed offsets. Each parser
 * hands the expected length and type byte to requireFrameShape before it reads a field. Identity
 * and configuration values are then taken as they come, while a measurement-type answer must also
 * match its command and agree with itself before a set is built.
 */
#include "sources/vmt620/device_status_frames.h"

#include "sources/vmt620/response_type.h"
#include "sources/vmt620/wire_bytes.h"

#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

// Bounds both the current type and the scan of the mask; mask bits 9 to 15 are ignored rather than
// refused.
constexpr std::uint8_t kLastMeasurementType = 8;

} // namespace

DeviceIdentity parseIdentityFrame(std::span<const std::uint8_t> frame) {
    requireFrameShape(frame, 96, typeByte(ResponseType::identity));
    DeviceIdentity identity;
    identity.firmwareMajor = frame[1];
    identity.firmwareMinor = frame[2];
    identity.firmwarePatch = frame[3];
    identity.reserved36 = frame[36];
    identity.deviceText = readTextField(frame, 4, 32);
    identity.model = readTextField(frame, 40, 16);
    identity.vendor = readTextField(frame, 56, 16);
    identity.serialNumber = readTextField(frame, 72, 24);
    identity.measurementTypeProtocol = frame[37];
    return identity;
}

AcquisitionConfig parseAcquisitionConfig(std::span<const std::uint8_t> frame) {
    requireFrameShape(frame, 32, typeByte(ResponseType::configuration));
    AcquisitionConfig config;
    // Flag bytes count as set for any non-zero value, not just 1.
    config.acquiring = frame[2] != 0;
    config.adcReady = frame[3] != 0;
    config.excitationOn = frame[7] != 0;
    config.sixWire = frame[11] != 0;
    config.gain = readU16(frame, 9);
    config.rateMsps = readU32(frame, 12);
    config.reserved8 = frame[8];
    config.tedsPresent = frame[4] != 0;
    return config;
}

MeasurementTypeSet parseMeasurementTypes(std::span<const std::uint8_t> frame, std::uint16_t expectedSequence,
                                         std::uint32_t expectedEcho) {
    requireFrameShape(frame, 16, typeByte(ResponseType::measurementTypes));
    const std::uint16_t mask = readU16(frame, 12);
    const std::uint8_t current = frame[8];
    // Sequence and echo keep an answer to another command from being accepted. The current type
    // must have its own bit in the mask: with mask 0x0005 it may be 0 or 2, but not 1. The range
    // test comes before the shift, which keeps the shift count at 8 or less.
    const bool valid = frame[1] == 1 && readU16(frame, 2) == expectedSequence &&
                       readU32(frame, 4) == expectedEcho && current <= kLastMeasurementType && frame[9] == 0 &&
                       frame[10] == 0 && frame[11] == 0 && (mask & (1U << current)) != 0;
    if (!valid) {
        throw std::invalid_argument("VMT620 测量类型应答无效");
    }
    MeasurementTypeSet types;
    types.current = current;
    // Counting upwards gives the ascending order: mask 0x0005 yields 0, 2. The list has at least
    // one entry, because the current type's bit was required above.
    for (std::uint8_t n = 0; n <= kLastMeasurementType; ++n) {
        if ((mask & (1U << n)) != 0) {
            types.supported.push_back(n);
        }
    }
    return types;
}

} // namespace tovrin::vmt620
