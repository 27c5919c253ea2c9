/*
 * Writes and reads integers byte by byte with shifts, so the result depends neither on the host's
 * byte order nor on alignment. The put functions fill existing memory, the append functions grow a
 * vector and then use them, and the load functions reverse the layout.
 */
#pragma once

// Little-endian fields, least significant byte first, at any alignment: the
// recording file, the instrument's frames and the CRC all store integers so.
// Callers check that a field lies inside their buffer.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace tovrin::le {

inline void putU8(std::uint8_t* p, std::uint8_t v) { p[0] = v; }
inline void putU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}
inline void putU64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

inline void appendU8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }
inline void appendU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    // The old size is the new field's offset. data() is taken after resize, which may move the
    // storage.
    const std::size_t at = out.size();
    out.resize(at + 2);
    putU16(out.data() + at, v);
}
inline void appendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    const std::size_t at = out.size();
    out.resize(at + 4);
    putU32(out.data() + at, v);
}
inline void appendU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    const std::size_t at = out.size();
    out.resize(at + 8);
    putU64(out.data() + at, v);
}
// Stores the bit pattern unchanged, so NaN payloads and negative zero survive.
inline void appendF64(std::vector<std::uint8_t>& out, double v) { appendU64(out, std::bit_cast<std::uint64_t>(v)); }
inline void appendBytes(std::vector<std::uint8_t>& out, const void* bytes, std::size_t length) {
    const std::size_t at = out.size();
    out.resize(at + length);
    // With length 0 bytes may be null, which memcpy does not allow.
    if (length != 0) {
        std::memcpy(out.data() + at, bytes, length);
    }
}

// n must be at most 8. Each byte is widened before the shift, since an int could not hold the
// upper ones. Bytes 34 12 (hex) give 0x34 | 0x1200 = 0x1234.
inline std::uint64_t load(const std::uint8_t* p, unsigned n) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) {
        v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    }
    return v;
}
inline std::uint16_t loadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(load(p, 2)); }
inline std::uint32_t loadU32(const std::uint8_t* p) { return static_cast<std::uint32_t>(load(p, 4)); }
inline std::uint64_t loadU64(const std::uint8_t* p) { return load(p, 8); }

} // namespace tovrin::le
