// USB serial numbers as an instrument's descriptor reports them: the decoded
// device serial number is empty or printable ASCII, and never longer than
// what it was decoded from.
#include "desktop/controller/usb_serial_number.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string serial = tovrin::desktop::serialNumberFromUsbSerial(text);
    if (serial.size() > text.size()) {
        std::abort();
    }
    for (const char c : serial) {
        if (c < 32 || c > 126) {
            std::abort();
        }
    }
    if (!serial.empty() && !text.starts_with("VMT620-")) {
        std::abort();
    }
    return 0;
}
