#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tovrin::vmt620 {

// One page of the extended TEDS read (up to 128 image bytes in two pages).
struct TedsPage {
    std::uint8_t status = 0;
    std::uint8_t page = 0;
    std::uint8_t count = 0;
    std::uint16_t totalLength = 0;
    std::vector<std::uint8_t> data; // exactly count bytes
};

// 0x91, 76 bytes, answering the read of page (0 or 1) sent with
// expectedSequence. Throws std::invalid_argument "Invalid VMT620 TEDS page response".
TedsPage parseTedsPage(std::span<const std::uint8_t> frame, std::uint16_t expectedSequence, std::uint8_t page);

} // namespace tovrin::vmt620
