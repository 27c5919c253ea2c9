/*
 * Checks one page answer against the request it should belong to, by sequence and page number, and
 * then copies its fields and data out. The status byte is passed on unjudged, so the caller has to
 * look at it.
 */
#include "sources/vmt620/teds_page.h"

#include "sources/vmt620/response_type.h"
#include "sources/vmt620/teds.h"
#include "sources/vmt620/wire_bytes.h"

#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

constexpr std::size_t kDataOffset = 12;
constexpr std::uint8_t kMaxPageBytes = 64;

} // namespace

TedsPage parseTedsPage(std::span<const std::uint8_t> frame, std::uint16_t expectedSequence, std::uint8_t page) {
    // Comes first because it fixes the size at 76 bytes, which the reads at fixed offsets below
    // rely on.
    requireFrameShape(frame, 76, typeByte(ResponseType::tedsPage));
    const std::uint8_t count = frame[5];
    const std::uint16_t totalLength = readU16(frame, 6);
    // The limit on count keeps the copy inside the frame: 12 + 64 = 76.
    const bool valid = readU16(frame, 2) == expectedSequence && page <= 1 && frame[4] == page &&
                       count <= kMaxPageBytes && totalLength <= kTedsImageSize && readU32(frame, 8) == 0;
    if (!valid) {
        throw std::invalid_argument("Invalid VMT620 TEDS page response");
    }
    TedsPage result;
    result.status = frame[1];
    result.page = frame[4];
    result.count = count;
    result.totalLength = totalLength;
    result.data.assign(frame.begin() + kDataOffset, frame.begin() + kDataOffset + count);
    return result;
}

} // namespace tovrin::vmt620
