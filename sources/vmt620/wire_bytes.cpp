#include "sources/vmt620/wire_bytes.h"

#include <stdexcept>

namespace tovrin::vmt620 {

std::uint16_t readU16(const std::uint8_t* bytes, std::size_t size, std::size_t index) {
    if (index > size || size - index < 2) {
        throw std::out_of_range("Truncated u16");
    }
    return static_cast<std::uint16_t>(bytes[index] | (bytes[index + 1] << 8));
}

std::uint32_t readU32(const std::uint8_t* bytes, std::size_t size, std::size_t index) {
    if (index > size || size - index < 4) {
        throw std::out_of_range("Truncated u32");
    }
    return static_cast<std::uint32_t>(bytes[index]) | (static_cast<std::uint32_t>(bytes[index + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[index + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[index + 3]) << 24);
}

void writeU16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

void writeU32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::string readTextField(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t length) {
    if (offset > bytes.size() || bytes.size() - offset < length) {
        throw std::out_of_range("Truncated text field");
    }
    std::string text;
    for (std::size_t i = offset; i < offset + length && bytes[i] != 0; ++i) {
        text.push_back(static_cast<char>(bytes[i]));
    }
    return text;
}

void requireFrameShape(std::span<const std::uint8_t> frame, std::size_t length, std::uint8_t type) {
    if (frame.size() != length || frame[0] != type) {
        throw std::invalid_argument("Unexpected response shape");
    }
}

} // namespace tovrin::vmt620
