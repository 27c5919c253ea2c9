#include "core/crc32.h"

#include <zlib.h>

namespace tovrin {

// zlib's CRC-32 is this very CRC and folds several bytes per step; no
// hand-written loop here beats it. It takes the length as z_size_t (size_t).
std::uint32_t crc32(const void* bytes, std::size_t length, std::uint32_t previous) {
    if (length == 0) {
        return previous; // zlib answers 0 for a null buffer, whatever came before
    }
    return static_cast<std::uint32_t>(::crc32_z(previous, static_cast<const Bytef*>(bytes), length));
}

} // namespace tovrin
