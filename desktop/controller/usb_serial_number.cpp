/*
 * Strips the fixed prefix from a USB serial number and undoes its escapes in a single pass. A bad
 * character or escape discards the whole result, so a caller gets either the complete serial
 * number or an empty string, never a part of one.
 */
#include "desktop/controller/usb_serial_number.h"

#include <optional>

namespace tovrin::desktop {

namespace {

constexpr std::string_view kPrefix = "VMT620-";
constexpr std::string_view kChipIdentityPrefix = "UID-";
constexpr std::size_t kChipIdentityLength = 28;

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

bool printable(int code) {
    return code >= 32 && code <= 126;
}

} // namespace

std::string serialNumberFromUsbSerial(std::string_view usbSerialNumber) {
    if (!usbSerialNumber.starts_with(kPrefix)) {
        return {};
    }
    std::string_view escaped = usbSerialNumber.substr(kPrefix.size());
    // Just one closing dash is dropped: "VMT620-AB-" gives "AB", while "VMT620--" leaves nothing
    // and counts as no serial number.
    if (escaped.ends_with('-')) {
        escaped.remove_suffix(1);
    }
    if (escaped.empty()) {
        return {};
    }
    // The length is compared before unescaping, 4 prefix characters plus 24. A text that starts
    // with "UID-" but has another length is decoded as an ordinary serial number.
    if (escaped.size() == kChipIdentityLength && escaped.starts_with(kChipIdentityPrefix)) {
        return {};
    }
    std::string decoded;
    decoded.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c != '_') {
            if (!printable(static_cast<unsigned char>(c))) {
                return {};
            }
            decoded.push_back(c);
            continue;
        }
        // Both digits must lie inside the text: in "A_4" the underscore is at index 1 and 1 + 2
        // reaches the size 3, so it is refused.
        if (i + 2 >= escaped.size()) {
            return {};
        }
        const std::optional<int> high = hexDigit(escaped[i + 1]);
        const std::optional<int> low = hexDigit(escaped[i + 2]);
        // "_2F" gives 2 * 16 + 15 = 47, a slash; "_0A" gives 10, a control character, and is
        // refused.
        if (!high || !low || !printable(*high * 16 + *low)) {
            return {};
        }
        decoded.push_back(static_cast<char>(*high * 16 + *low));
        i += 2;
    }
    return decoded;
}

} // namespace tovrin::desktop
