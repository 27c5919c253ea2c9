#pragma once

#include <cstdint>

namespace tovrin {

// Bits of SampleBlock::flags; each says something about the block as a whole.
namespace SampleFlags {
inline constexpr std::uint32_t deviceInvalid = 1; // the device marked the samples invalid
inline constexpr std::uint32_t gap = 2;           // samples lost or stream discontinuous before the block
inline constexpr std::uint32_t simulated = 4;     // produced by the simulator
inline constexpr std::uint32_t overRange = 8;     // at least one sample over range
inline constexpr std::uint32_t invalidValue = 16; // at least one value not finite
} // namespace SampleFlags

} // namespace tovrin
