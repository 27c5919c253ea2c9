/*
 * Builds the text that identifies an instrument, starting from what the USB endpoint reports and
 * adding the device's own serial number only where that identity is shared.
 */
#include "sources/vmt620/device_identifiers.h"

#include "sources/vmt620/hex_text.h"

#include <stdexcept>

namespace tovrin::vmt620 {

std::string instrumentDeviceId(const SerialEndpoint& endpoint, const std::string& deviceSerialNumber,
                               bool trimSerialSuffix, bool duplicateUsbIdentity) {
    const std::string& usbSerial = endpoint.usbSerialNumber;
    std::string base = usbSerial.empty() ? endpoint.devicePath : usbSerial;
    // "VMT620-12-" becomes "VMT620-12"; only the last dash goes. A device path is left alone,
    // since the USB serial number itself must carry the prefix.
    if (trimSerialSuffix && usbSerial.size() >= 7 && usbSerial.starts_with("VMT620-") && base.ends_with('-')) {
        base.pop_back();
    }
    if (duplicateUsbIdentity) {
        if (deviceSerialNumber.empty()) {
            throw std::runtime_error("USB身份重复的采集器须先设置不同的设备序列号");
        }
        base += "/sn/";
        // Hexadecimal keeps a slash inside the serial number from looking like a separator: "A/1"
        // becomes "412f31".
        base += toHex(reinterpret_cast<const std::uint8_t*>(deviceSerialNumber.data()), deviceSerialNumber.size());
    }
    return "vmt620/" + base;
}

} // namespace tovrin::vmt620
