#pragma once

// One bank of the instrument's own voltage calibration, and the conditions
// the two banks must meet before their values are trusted.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tovrin::vmt620 {

struct ElectricalTableBank {
    bool present = false;
    std::uint8_t bank = 0;
    std::uint8_t commitState = 0;
    bool chop = false;
    std::uint16_t gain = 0;
    std::uint32_t sequence = 0;
    std::uint32_t rateMsps = 0;
    std::uint32_t profile = 0;
    std::uint32_t reserved = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> points; // (code x 256, nanovolts)
};

// The instrument's sample rates in millisamples per second, ascending.
inline constexpr std::uint32_t kDeviceRatesMsps[] = {
    2500, 5000, 10000, 20000, 50000, 60000, 100000, 400000,
    1200000, 2400000, 4800000, 7200000, 14400000, 19200000, 38400000,
};

// 0x8E, 116 bytes, with a CRC-32 over its first 112 bytes.
ElectricalTableBank parseElectricalTable(std::span<const std::uint8_t> frame);

// Bank 0 belongs to chopped conversion at up to 50 samples per second, bank 1
// to the faster rates. Throws std::invalid_argument "Invalid electrical bank
// conditions" or "Invalid electrical bank points".
void validateElectricalBanks(const ElectricalTableBank& bank0, const ElectricalTableBank& bank1);

} // namespace tovrin::vmt620
