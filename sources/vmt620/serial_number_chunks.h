#pragma once

// The instrument takes its serial number in chunks of 8 bytes (command 31).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tovrin::vmt620 {

// The three arguments of each chunk command: length (plus 0x80000000 when
// more follow), bytes 0 to 3 and bytes 4 to 7, little-endian, missing bytes
// 0. Throws std::invalid_argument unless the serial number has 1 to 24
// printable ASCII characters.
std::vector<std::array<std::uint32_t, 3>> serialNumberChunks(const std::string& serialNumber);

} // namespace tovrin::vmt620
