/*
 * Bounds-checked reads and unchecked writes of little-endian values, plus the text and frame
 * checks that the parsers share. Reads throw before touching a byte outside the buffer.
 */
#include "sources/vmt620/wire_bytes.h"

#include "core/little_endian.h"

#include <stdexcept>

namespace tovrin::vmt620 {

std::uint16_t readU16(const std::uint8_t* bytes, std::size_t size, std::size_t index) {
    // Ruling out index > size first keeps the unsigned subtraction from wrapping. With size 4 and
    // index 3, one byte is left and the read throws.
    if (index > size || size - index < 2) {
        throw std::out_of_range("Truncated u16");
    }
    return le::loadU16(bytes + index);
}

std::uint32_t readU32(const std::uint8_t* bytes, std::size_t size, std::size_t index) {
    if (index > size || size - index < 4) {
        throw std::out_of_range("Truncated u32");
    }
    return le::loadU32(bytes + index);
}

void writeU16(std::uint8_t* out, std::uint16_t value) { le::putU16(out, value); }

void writeU32(std::uint8_t* out, std::uint32_t value) { le::putU32(out, value); }

std::string readTextField(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t length) {
    if (offset > bytes.size() || bytes.size() - offset < length) {
        throw std::out_of_range("Truncated text field");
    }
    std::string text;
    // A field without a zero byte yields all length characters.
    for (std::size_t i = offset; i < offset + length && bytes[i] != 0; ++i) {
        text.push_back(static_cast<char>(bytes[i]));
    }
    return text;
}

void requireFrameShape(std::span<const std::uint8_t> frame, std::size_t length, std::uint8_t type) {
    // The size is compared first, so an empty frame is rejected before frame[0] is read, provided
    // length is not 0.
    if (frame.size() != length || frame[0] != type) {
        throw std::invalid_argument("Unexpected response shape");
    }
}

} // namespace tovrin::vmt620
