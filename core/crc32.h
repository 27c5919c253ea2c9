#pragma once

#include <cstddef>
#include <cstdint>

namespace tovrin {

// The standard CRC-32 (CRC-32/ISO-HDLC: the CRC of IEEE 802.3, zlib and PNG;
// reflected polynomial 0xEDB88320, register starting at all ones, result
// complemented). The recording frames use it, and so does the instrument's
// wire protocol, whose checksum (deviceCrc32) is exactly this CRC.
//
// `previous` continues a checksum over split data: crc32(b, n, crc32(a, m))
// equals the checksum of a followed by b. The check value of "123456789" is
// 0xCBF43926.
std::uint32_t crc32(const void* bytes, std::size_t length, std::uint32_t previous = 0);

} // namespace tovrin
