#pragma once

// Little-endian, unaligned access to the instrument's byte formats.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tovrin::vmt620 {

// Reads at index; throws std::out_of_range "Truncated u16" / "Truncated u32"
// when the value would reach past size.
std::uint16_t readU16(const std::uint8_t* bytes, std::size_t size, std::size_t index);
std::uint32_t readU32(const std::uint8_t* bytes, std::size_t size, std::size_t index);

// Span forms of the reads above, for parsers that hold a whole frame.
inline std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t index) {
    return readU16(bytes.data(), bytes.size(), index);
}
inline std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t index) {
    return readU32(bytes.data(), bytes.size(), index);
}
inline std::int32_t readI32(std::span<const std::uint8_t> bytes, std::size_t index) {
    return static_cast<std::int32_t>(readU32(bytes, index));
}

// Stores into a buffer the caller has sized; no bounds check of its own.
void writeU16(std::uint8_t* out, std::uint16_t value);
void writeU32(std::uint8_t* out, std::uint32_t value);

// A fixed-size text field: the text ends at the first zero byte or at the end
// of the field. The field must lie inside bytes.
std::string readTextField(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t length);

// Every parser's first check: exact length and type byte, else
// std::invalid_argument "Unexpected response shape".
void requireFrameShape(std::span<const std::uint8_t> frame, std::size_t length, std::uint8_t type);

} // namespace tovrin::vmt620
