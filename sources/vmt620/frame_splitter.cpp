/*
 * Finds where each device frame ends, which the type byte alone decides for all but the TEDS
 * answer. responseFrameLength supplies the length, and cutResponseFrames calls it repeatedly at
 * the front of the remaining bytes. splitResponseFrames wraps that cut for callers who want their
 * own copies.
 */
#include "sources/vmt620/frame_splitter.h"

#include "sources/vmt620/response_type.h"
#include "sources/vmt620/wire_bytes.h"

#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

constexpr std::size_t kTedsErrorFrameLength = 4;
constexpr std::size_t kTedsHeaderLength = 44;
constexpr std::size_t kTedsMaxImageLength = 64;

// Length of a frame of fixed size by its type byte; 0 for a byte that is no
// frame type (0x84 is variable and handled by the caller).
std::size_t fixedFrameLength(std::uint8_t type) {
    switch (type) {
    case 0x81: return 8;
    case 0x82: return 140;
    case 0x83: return 32;
    case 0x85: return 8;
    case 0x86: return 96;
    case 0x87: return 96;
    case 0x88: return 16;
    case 0x89: return 16;
    case 0x8B: return 104;
    case 0x8D: return 140;
    case 0x8E: return 116;
    case 0x8F: return 116;
    case 0x90: return 16;
    case 0x91: return 76;
    default: return 0;
    }
}

} // namespace

// Reads head[0] unconditionally, so at least one byte must be available. The returned length may
// exceed available; the caller waits for the rest.
std::size_t responseFrameLength(const std::uint8_t* head, std::size_t available) {
    if (head[0] != typeByte(ResponseType::teds)) {
        const std::size_t length = fixedFrameLength(head[0]);
        if (length == 0) {
            throw std::runtime_error("Unknown VMT620 frame; stream alignment lost");
        }
        return length;
    }
    if (available < 2) {
        return 0;
    }
    // A non-zero second byte marks the short form, which has no header or image length to wait
    // for.
    if (head[1] != 0) {
        return kTedsErrorFrameLength;
    }
    if (available < kTedsHeaderLength) {
        return 0;
    }
    // The image length fills the last two header bytes, 42 and 43, hence the wait for all 44. An
    // image of 64 bytes makes a frame of 108.
    const std::size_t imageLength = readU16(head, available, 42);
    if (imageLength > kTedsMaxImageLength) {
        throw std::runtime_error("TEDS length exceeds firmware limit");
    }
    return kTedsHeaderLength + imageLength;
}

std::vector<ResponseFrame> splitResponseFrames(std::vector<std::uint8_t>& buffer, const std::uint8_t* chunk,
                                               std::size_t size) {
    std::vector<ResponseFrame> frames;
    // Each frame is copied because head points into buffer, whose front is erased after the cut.
    // If the cut throws, the local list goes with it.
    cutResponseFrames(buffer, chunk, size,
                      [&frames](const std::uint8_t* head, std::size_t length) { frames.emplace_back(head, head + length); });
    return frames;
}

} // namespace tovrin::vmt620
