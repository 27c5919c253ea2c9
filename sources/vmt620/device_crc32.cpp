#include "sources/vmt620/device_crc32.h"

#include "core/crc32.h"

namespace tovrin::vmt620 {

// The instrument's checksum is the same standard CRC-32 as the recording
// frames', so both share one implementation.
std::uint32_t deviceCrc32(const std::uint8_t* bytes, std::size_t size) {
    return crc32(bytes, size);
}

} // namespace tovrin::vmt620
