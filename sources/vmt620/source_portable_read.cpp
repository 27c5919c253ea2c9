// Reading the calibration record the instrument carries between computers.
#include "sources/vmt620/source.h"

#include "sources/vmt620/device_crc32.h"
#include "sources/vmt620/wire_bytes.h"

#include <algorithm>
#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

constexpr std::size_t kPageLength = 116;
constexpr std::size_t kChunkOffset = 8;
constexpr std::size_t kChunkLength = 96;
constexpr std::uint8_t kPageCount = 3;

struct PortablePage {
    bool present = false;
    std::uint32_t sequence = 0;
    std::uint32_t payloadCrc = 0;
    // Points into the ResponseFrame that checkedPage was given, so the frame must outlive the
    // page.
    const std::uint8_t* chunk = nullptr; // kChunkLength bytes inside the frame
};

PortablePage checkedPage(const ResponseFrame& frame, std::uint8_t page) {
    // The length test comes first and guards the indexed reads after it. The 116 bytes are an
    // 8-byte header, the 96-byte chunk, the payload CRC at 104, a zero word at 108 and, at 112,
    // the CRC of everything before it.
    const bool acceptable = frame.size() == kPageLength && frame[1] == page && frame[2] <= 1 && frame[3] <= 3 &&
                            readU32(frame, 108) == 0 && readU32(frame, 112) == deviceCrc32(frame.data(), 112);
    if (!acceptable) {
        throw std::runtime_error("Invalid portable calibration response");
    }
    // Commit states 1 and 3 throw, while 0 and 2 pass.
    if (frame[3] == 1) {
        throw std::runtime_error("Portable calibration commit is pending");
    }
    if (frame[3] == 3) {
        throw std::runtime_error("Portable calibration device commit failed");
    }
    return {frame[2] == 1, readU32(frame, 4), readU32(frame, 104), frame.data() + kChunkOffset};
}

} // namespace

std::optional<PortableCalibrationPayload> Source::readPortableCalibration() {
    const ResponseFrame first = transact(command::readPortablePage, 0);
    const PortablePage head = checkedPage(first, 0);
    // Page 0 alone decides whether a record exists; its sequence and payload CRC become the
    // reference for the other pages.
    if (!head.present) {
        return std::nullopt;
    }
    if (head.sequence == 0) {
        throw std::runtime_error("Missing portable calibration sequence");
    }
    PortableCalibrationPayload payload{};
    std::copy_n(head.chunk, kChunkLength, payload.begin());
    for (std::uint8_t index = 1; index < kPageCount; ++index) {
        const ResponseFrame frame = transact(command::readPortablePage, index);
        const PortablePage page = checkedPage(frame, index);
        // Each page is a separate exchange, so the record could be replaced in between. Demanding
        // the same sequence and CRC keeps halves of two records from being joined.
        if (!page.present || page.sequence != head.sequence || page.payloadCrc != head.payloadCrc) {
            throw std::runtime_error("Portable calibration changed during readback");
        }
        // Page 1 lands at byte 96 and page 2 at 192, which ends the payload at 288.
        std::copy_n(page.chunk, kChunkLength, payload.begin() + index * kChunkLength);
    }
    // The page CRCs cover single frames; this one covers the joined payload.
    if (deviceCrc32(payload.data(), payload.size()) != head.payloadCrc) {
        throw std::runtime_error("Portable calibration CRC mismatch");
    }
    return payload;
}

} // namespace tovrin::vmt620
