#include "core/crc32.h"

#include "core/little_endian.h"

#include <array>

namespace tovrin {
namespace {

using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

// Table 0 is the classic byte table of the reflected polynomial; table k gives
// the effect of a byte followed by k zero bytes, which lets eight bytes be
// folded in with eight independent look-ups.
constexpr CrcTables makeTables() {
    CrcTables tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) != 0 ? (crc >> 1) ^ 0xEDB88320U : crc >> 1;
        }
        tables[0][byte] = crc;
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const std::uint32_t previous = tables[k - 1][byte];
            tables[k][byte] = (previous >> 8) ^ tables[0][previous & 0xFFU];
        }
    }
    return tables;
}

constexpr CrcTables kTables = makeTables();

} // namespace

std::uint32_t crc32(const void* bytes, std::size_t length, std::uint32_t previous) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::uint32_t crc = ~previous;
    while (length >= 8) {
        const std::uint32_t low = le::loadU32(p) ^ crc;
        const std::uint32_t high = le::loadU32(p + 4);
        crc = kTables[7][low & 0xFFU] ^ kTables[6][(low >> 8) & 0xFFU] ^ kTables[5][(low >> 16) & 0xFFU] ^
              kTables[4][low >> 24] ^ kTables[3][high & 0xFFU] ^ kTables[2][(high >> 8) & 0xFFU] ^
              kTables[1][(high >> 16) & 0xFFU] ^ kTables[0][high >> 24];
        p += 8;
        length -= 8;
    }
    while (length > 0) {
        crc = (crc >> 8) ^ kTables[0][(crc ^ *p) & 0xFFU];
        ++p;
        --length;
    }
    return ~crc;
}

} // namespace tovrin
