#pragma once

#include "sources/vmt620/serial_endpoint.h"

#include <string>

namespace tovrin::vmt620 {

// "vmt620/" and the instrument's base text: the USB serial number, or the
// device path when there is none. trimSerialSuffix drops one trailing "-"
// of a "VMT620-…" serial number. With duplicateUsbIdentity the device's own
// serial number, in hexadecimal, follows after "/sn/"; an instrument without
// one is refused with std::runtime_error.
std::string instrumentDeviceId(const SerialEndpoint& endpoint, const std::string& deviceSerialNumber,
                               bool trimSerialSuffix, bool duplicateUsbIdentity);

} // namespace tovrin::vmt620
