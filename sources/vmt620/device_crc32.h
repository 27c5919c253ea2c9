#pragma once

#include <cstddef>
#include <cstdint>

namespace tovrin::vmt620 {

// The standard CRC-32 (reflected polynomial 0xEDB88320, initial value and
// final complement 0xFFFFFFFF) the instrument puts on its electrical tables
// and portable-calibration pages. An empty buffer yields 0.
std::uint32_t deviceCrc32(const std::uint8_t* bytes, std::size_t size);

} // namespace tovrin::vmt620
