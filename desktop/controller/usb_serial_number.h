#pragma once

// The instrument's device serial number as its USB serial number carries it.

#include <string>
#include <string_view>

namespace tovrin::desktop {

// The instrument reports "VMT620-" followed by its serial number, in which
// "_" and two hexadecimal digits stand for a character that USB descriptors
// cannot carry. Empty for any other form, for a chip identity ("UID-" and
// 24 characters, no serial number set) and for a malformed or unprintable
// escape; otherwise only characters 32 to 126.
std::string serialNumberFromUsbSerial(std::string_view usbSerialNumber);

} // namespace tovrin::desktop
