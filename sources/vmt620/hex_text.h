#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovrin::vmt620 {

// Two lower-case hexadecimal digits per byte, high nibble first, no separators.
std::string toHex(const std::uint8_t* bytes, std::size_t size);

} // namespace tovrin::vmt620
