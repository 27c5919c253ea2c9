#pragma once

// Bit fields of TEDS memory: bit 0 is the least significant bit of the first
// byte, and a field's first bit is its least significant one. Callers check
// that a field lies inside the buffer before touching it.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tovrin::vmt620::teds_bits {

// Text is packed as 7-bit ASCII characters.
inline constexpr unsigned kCharBits = 7;

inline std::uint32_t read(std::span<const std::uint8_t> bytes, std::size_t bit, unsigned width) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        const std::size_t at = bit + i;
        value |= static_cast<std::uint32_t>((bytes[at / 8] >> (at % 8)) & 1U) << i;
    }
    return value;
}

inline float readFloat(std::span<const std::uint8_t> bytes, std::size_t bit) {
    return std::bit_cast<float>(read(bytes, bit, 32));
}

inline void write(std::span<std::uint8_t> bytes, std::size_t bit, unsigned width, std::uint32_t value) {
    for (unsigned i = 0; i < width; ++i) {
        const std::size_t at = bit + i;
        const auto mask = static_cast<std::uint8_t>(1U << (at % 8));
        if (((value >> i) & 1U) != 0) {
            bytes[at / 8] |= mask;
        } else {
            bytes[at / 8] &= static_cast<std::uint8_t>(~mask);
        }
    }
}

inline void writeFloat(std::span<std::uint8_t> bytes, std::size_t bit, float value) {
    write(bytes, bit, 32, std::bit_cast<std::uint32_t>(value));
}

} // namespace tovrin::vmt620::teds_bits
