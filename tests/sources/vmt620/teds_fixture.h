#pragma once

// Writes TEDS bit fields for test images, independently of the code under test.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace vmt620_test {

class TedsBits {
public:
    explicit TedsBits(std::size_t bytes) : bytes_(bytes, 0) {}

    TedsBits& put(std::size_t bit, unsigned width, std::uint64_t value) {
        for (unsigned i = 0; i < width; ++i) {
            if ((value >> i) & 1U) {
                bytes_[(bit + i) / 8] |= static_cast<std::uint8_t>(1U << ((bit + i) % 8));
            }
        }
        return *this;
    }
    TedsBits& putFloat(std::size_t bit, float value) { return put(bit, 32, std::bit_cast<std::uint32_t>(value)); }
    // 7-bit characters from bit on; returns the bit after the text.
    std::size_t putText(std::size_t bit, const std::string& text) {
        for (char c : text) {
            put(bit, 7, static_cast<std::uint8_t>(c));
            bit += 7;
        }
        return bit;
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// The start of a template-33 body: header, unit, physical and electrical range.
inline TedsBits bridgeTemplate(std::size_t bytes, unsigned unit, float minimum, float maximum, float electricalMin,
                               float electricalMax) {
    TedsBits bits(bytes);
    bits.put(0, 2, 0).put(2, 8, 33).put(10, 6, unit);
    bits.putFloat(16, minimum).putFloat(48, maximum);
    bits.put(80, 2, 2).putFloat(82, electricalMin).putFloat(114, electricalMax);
    return bits;
}

// An 8-byte Basic TEDS of arbitrary content followed by the template from
// byte 8 (plain form without checksum byte).
inline std::vector<std::uint8_t> plainImage(const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> image = {0x11, 0x40, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04};
    image.insert(image.end(), body.begin(), body.end());
    return image;
}

} // namespace vmt620_test
