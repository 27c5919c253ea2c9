/*
 * Turns a calibration record into a fixed-size byte image and back. Encoding first passes the
 * bridge settings, the points and the metadata through their checks, then writes the fields at
 * fixed offsets into a zero-filled buffer. Decoding checks the schema, the count and some flag
 * bytes, fills a record from the same offsets and encodes it again, so the encoder's checks also
 * guard the reading direction. A change to a field's place or rule must therefore be made in both
 * functions.
 */
#include "sources/vmt620/portable_calibration.h"

#include "sources/vmt620/wire_bytes.h"

#include "core/calibration.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

constexpr std::uint32_t kSchema = 1;
constexpr std::size_t kMinPoints = 2;
constexpr std::size_t kMaxPoints = 11;
constexpr std::uint16_t kGain = 32;
constexpr std::size_t kIdentityOffset = 32;
constexpr std::size_t kIdentityField = 16;
constexpr std::size_t kRevisionOffset = 48;
constexpr std::size_t kRevisionField = 64;
// The slots end exactly at the payload's end: 112 + 11 * 16 = 288 bytes, so a twelfth point would
// not fit.
constexpr std::size_t kPortablePointsOffset = 112;
constexpr std::size_t kPointSlot = 16;
constexpr double kMaxMicrovolts = 250000.0;

// Shifting the bits out lowest byte first makes the image independent of the host's byte order:
// 1.0 becomes six zero bytes, then F0 and 3F.
void writeF64(std::uint8_t* out, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

double readF64(const std::uint8_t* in) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) {
        bits = (bits << 8) | in[i];
    }
    return std::bit_cast<double>(bits);
}

// A text that fits its field with at least one terminating zero byte.
bool fitsTextField(const std::string& text, std::size_t field) {
    // With the strict size test an identity holds at most 15 bytes and a revision 63. An embedded
    // zero byte is refused because the reader would stop there and return a shorter text.
    return !text.empty() && text.size() < field && text.find('\0') == std::string::npos;
}

void checkMetadata(const PortableCalibration& calibration) {
    // conditionsBound is a flag: any other value would be written as a
    // payload that reads back as an invalid schema.
    const bool valid = calibration.gain == kGain && calibration.tableSequence != 0 &&
                       calibration.calibrationMode >= 1 && calibration.calibrationMode <= 3 &&
                       calibration.sensorDirection < 2 && calibration.conditionsBound <= 1 &&
                       fitsTextField(calibration.sensorIdentity, kIdentityField) &&
                       fitsTextField(calibration.revision, kRevisionField);
    if (!valid) {
        throw std::invalid_argument("Invalid portable calibration metadata");
    }
}

// The text up to the field's first zero byte; a field without one is refused.
std::string readTerminatedText(const std::uint8_t* field, std::size_t size) {
    // The search is bounded by the field, so a missing terminator cannot draw in bytes of the next
    // one. A field that starts with zero gives an empty text, which the re-encoding in the decoder
    // then refuses.
    const void* zero = std::memchr(field, 0, size);
    if (zero == nullptr) {
        throw std::invalid_argument("Unterminated portable calibration text");
    }
    return std::string(reinterpret_cast<const char*>(field), static_cast<const std::uint8_t*>(zero) - field);
}

} // namespace

PortableCalibrationPayload encodePortableCalibration(const PortableCalibration& calibration) {
    const BridgeSettings bridge = validateBridgeSensor(calibration.bridgeSettings);
    const ChannelScale sorted = loadingCalibration(calibration.points, calibration.revision);
    checkMetadata(calibration);

    // The zero fill supplies the terminators of both texts and the content of unused point slots;
    // the decoder's comparison relies on these bytes being the same each time.
    PortableCalibrationPayload payload{};
    std::uint8_t* out = payload.data();
    writeU32(out, kSchema);
    out[4] = static_cast<std::uint8_t>(sorted.points.size());
    out[5] = calibration.calibrationMode;
    out[6] = bridge.unitCode;
    out[7] = calibration.conditionsBound;
    writeU32(out + 8, calibration.tableSequence);
    writeU16(out + 12, calibration.gain);
    out[14] = calibration.sixWire ? 1 : 0;
    out[15] = calibration.sensorDirection;
    writeF64(out + 16, bridge.sensitivityMvPerV);
    writeF64(out + 24, bridge.range);
    // Copies the text without a terminator. The length is not checked here, so checkMetadata has
    // to run first.
    std::memcpy(out + kIdentityOffset, calibration.sensorIdentity.data(), calibration.sensorIdentity.size());
    std::memcpy(out + kRevisionOffset, calibration.revision.data(), calibration.revision.size());
    for (std::size_t i = 0; i < sorted.points.size(); ++i) {
        const auto& [microvolts, load] = sorted.points[i];
        // The limit applies to both signs and is inclusive: -250000 passes. A throw here leaves
        // nothing half written for the caller, since the payload is local.
        if (std::abs(microvolts) > kMaxMicrovolts) {
            throw std::invalid_argument("Portable voltage out of range");
        }
        writeF64(out + kPortablePointsOffset + kPointSlot * i, microvolts);
        writeF64(out + kPortablePointsOffset + kPointSlot * i + 8, load);
    }
    return payload;
}

PortableCalibration decodePortableCalibration(const PortableCalibrationPayload& payload) {
    const std::uint8_t* in = payload.data();
    const std::size_t count = in[4];
    // The count has to be bounded before the point loop, which would otherwise read past the
    // payload.
    if (readU32(payload, 0) != kSchema || count < kMinPoints || count > kMaxPoints || in[7] > 1 || in[13] != 0 ||
        in[14] > 1) {
        throw std::invalid_argument("Invalid portable calibration schema");
    }
    PortableCalibration calibration;
    calibration.calibrationMode = in[5];
    calibration.bridgeSettings.unitCode = in[6];
    calibration.bridgeSettings.sensitivityMvPerV = readF64(in + 16);
    calibration.bridgeSettings.range = readF64(in + 24);
    // The payload has no byte for this flag, so it is set here; the settings themselves are
    // checked when the record is encoded again below.
    calibration.bridgeSettings.valid = true;
    calibration.conditionsBound = in[7];
    calibration.tableSequence = readU32(payload, 8);
    calibration.gain = readU16(payload, 12);
    calibration.sixWire = in[14] == 1;
    calibration.sensorDirection = in[15];
    calibration.sensorIdentity = readTerminatedText(in + kIdentityOffset, kIdentityField);
    calibration.revision = readTerminatedText(in + kRevisionOffset, kRevisionField);
    calibration.points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* slot = in + kPortablePointsOffset + kPointSlot * i;
        calibration.points.emplace_back(readF64(slot), readF64(slot + 8));
    }
    // Catches what the field reads let through, such as a wrong gain, unsorted points, or stray
    // bytes after a text's terminator or in unused slots. With two points, for example, bytes 144
    // to 287 must be zero.
    if (encodePortableCalibration(calibration) != payload) {
        throw std::invalid_argument("Noncanonical portable calibration payload");
    }
    return calibration;
}

} // namespace tovrin::vmt620
