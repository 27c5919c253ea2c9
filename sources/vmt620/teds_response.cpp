/*
 * Parses the answer to a TEDS read, which is either a 4-byte error frame or a 44-byte header
 * followed by the raw image. Lengths are checked before the fields are read, and a mismatch throws
 * std::invalid_argument. When the header names no template, the image itself is asked for one.
 */
#include "sources/vmt620/response_type.h"
#include "sources/vmt620/teds.h"
#include "sources/vmt620/teds_names.h"
#include "sources/vmt620/wire_bytes.h"

#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

constexpr std::size_t kErrorFrameLength = 4;
constexpr std::size_t kHeaderLength = 44;
constexpr std::size_t kMaxAnswerImageLength = 64;

} // namespace

TedsReadResult parseTedsResponse(std::span<const std::uint8_t> frame) {
    if (frame.size() < kErrorFrameLength || frame[0] != typeByte(ResponseType::teds)) {
        throw std::invalid_argument("Unexpected TEDS response shape");
    }
    TedsReadResult result;
    result.received = true;
    result.status = frame[1];
    // A device error is returned, not thrown: the result carries received and the status, and the
    // other fields keep their defaults.
    if (result.status != 0) {
        if (frame.size() != kErrorFrameLength) {
            throw std::invalid_argument("Unexpected short TEDS error frame");
        }
        return result;
    }
    if (frame.size() < kHeaderLength) {
        throw std::invalid_argument("Truncated TEDS frame");
    }
    // The image length is the header's last field, so a length of 20 requires a frame of exactly
    // 64 bytes.
    const std::size_t imageLength = readU16(frame, 42);
    if (imageLength > kMaxAnswerImageLength || frame.size() != kHeaderLength + imageLength) {
        throw std::invalid_argument("TEDS payload length mismatch");
    }
    result.familyCode = frame[2];
    result.templateId = frame[3];
    result.manufacturerId = readU16(frame, 4);
    result.modelNumber = readU16(frame, 6);
    // Anything outside A to Z becomes 0, so no unprintable character reaches the result.
    result.versionLetter = frame[8] >= 'A' && frame[8] <= 'Z' ? static_cast<char>(frame[8]) : 0;
    result.versionNumber = frame[9];
    result.romCrcValid = frame[10] != 0;
    // Three bytes, lowest first: 01 02 03 gives 0x030201.
    result.serialNumber = static_cast<std::uint32_t>(frame[11]) | (static_cast<std::uint32_t>(frame[12]) << 8) |
                          (static_cast<std::uint32_t>(frame[13]) << 16);
    result.templateText = readTextField(frame, 14, 20);
    result.romId = static_cast<std::uint64_t>(readU32(frame, 34)) |
                   (static_cast<std::uint64_t>(readU32(frame, 38)) << 32);
    result.image.assign(frame.begin() + kHeaderLength, frame.end());
    // Only a missing id is replaced; one reported by the device stands.
    if (result.templateId == 0 && result.image.size() >= 10) {
        const std::uint8_t found = tedsTemplateId(result.image.data(), result.image.size());
        if (found != 0) {
            result.templateId = found;
            result.templateText = tedsTemplateName(found);
        }
    }
    // Tested after the search above, so that a bridge template found in the image is decoded too.
    if (result.templateId == kBridgeTemplate) {
        result.record = decodeTeds(result.image.data(), result.image.size());
    }
    return result;
}

} // namespace tovrin::vmt620
