#pragma once

// Finding the instrument's serial ports.

#include "sources/vmt620/serial_endpoint.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::vmt620 {

// The instrument's USB identity.
inline constexpr std::uint16_t kInstrumentVendorId = 0x0483;
inline constexpr std::uint16_t kInstrumentProductId = 0x572A;

// One serial port as the system lists it.
struct SerialPortListing {
    std::string path;
    std::optional<std::uint16_t> vendorId;
    std::optional<std::uint16_t> productId;
    std::string serialNumber;
};

// The instrument's ports among a listing: USB CDC ACM nodes ("/dev/ttyACM…")
// of the instrument's vendor and product, sorted by path byte by byte, a path
// listed twice kept once (its first listing).
std::vector<SerialEndpoint> selectInstrumentEndpoints(const std::vector<SerialPortListing>& listing);

// The instrument ports of this computer, from the system's serial-port list.
std::vector<SerialEndpoint> enumerateSerialEndpoints();

} // namespace tovrin::vmt620
