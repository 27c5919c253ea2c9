#pragma once

#include <string>

namespace tovrin::vmt620 {

// One instrument port as the enumerator lists it.
struct SerialEndpoint {
    std::string devicePath;      // a USB CDC ACM device node, "/dev/ttyACM…"
    std::string usbSerialNumber; // empty when the USB device reports none
};

} // namespace tovrin::vmt620
