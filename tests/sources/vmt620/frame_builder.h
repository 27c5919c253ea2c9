/*
 * Test frames start zero-filled at a fixed length, the put helpers overwrite fields at byte
 * offsets without growing them, and concat joins finished pieces.
 */
#pragma once

// Builds device frames byte by byte, the way the instrument lays them out.

#include "tests/support/exception_text.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vmt620_test {

using Bytes = std::vector<std::uint8_t>;

// The length must be at least 1, because the type goes into byte 0.
inline Bytes frameOf(std::uint8_t type, std::size_t length) {
    Bytes frame(length, 0);
    frame[0] = type;
    return frame;
}

// Low byte first: 0x1234 is stored as 0x34, 0x12; both bytes must already exist.
inline void putU16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void putU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The cast keeps the two's complement bits, so -2 becomes FE FF FF FF.
inline void putI32(Bytes& bytes, std::size_t at, std::int32_t value) {
    putU32(bytes, at, static_cast<std::uint32_t>(value));
}

// Writes no terminator; later bytes keep their values.
inline void putText(Bytes& bytes, std::size_t at, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(text[i]);
    }
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

using testsupport::messageOf;

} // namespace vmt620_test
