#pragma once

#include <array>
#include <cstdint>

namespace tovrin::vmt620 {

// Every host-to-device command is exactly 16 bytes.
using CommandFrame = std::array<std::uint8_t, 16>;

// Opcode, a zero byte, the sender's sequence and three 32-bit arguments
// (signed arguments travel as their two's complement).
CommandFrame buildCommandFrame(std::uint8_t opcode, std::uint16_t sequence, std::uint32_t argument1,
                               std::uint32_t argument2, std::uint32_t argument3);

} // namespace tovrin::vmt620
