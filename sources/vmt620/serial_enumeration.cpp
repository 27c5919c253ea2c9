/*
 * Lists the serial ports that belong to the instrument, sorted by device path and without repeats.
 * The Qt query merely copies port details into plain listings; filtering, sorting and removing
 * repeats work on those alone, so the selection can run on any list without hardware.
 */
#include "sources/vmt620/serial_enumeration.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace tovrin::vmt620 {

namespace {

constexpr std::string_view kAcmPrefix = "/dev/ttyACM";

bool isInstrumentPort(const SerialPortListing& port) {
    return port.vendorId == kInstrumentVendorId && port.productId == kInstrumentProductId &&
           port.path.size() > kAcmPrefix.size() && port.path.starts_with(kAcmPrefix);
}

} // namespace

std::vector<SerialEndpoint> selectInstrumentEndpoints(const std::vector<SerialPortListing>& listing) {
    std::vector<SerialEndpoint> endpoints;
    for (const SerialPortListing& port : listing) {
        if (isInstrumentPort(port)) {
            endpoints.push_back({port.path, port.serialNumber});
        }
    }
    // std::string compares char by char as unsigned bytes, shorter first on a
    // common prefix; the stable sort keeps the first listing of a path first.
    std::stable_sort(endpoints.begin(), endpoints.end(),
                     [](const SerialEndpoint& a, const SerialEndpoint& b) { return a.devicePath < b.devicePath; });
    // Removes adjacent repeats only, so it depends on the sort above. The order is textual:
    // /dev/ttyACM10 comes before /dev/ttyACM2.
    const auto duplicates = std::unique(endpoints.begin(), endpoints.end(), [](const SerialEndpoint& a, const SerialEndpoint& b) {
        return a.devicePath == b.devicePath;
    });
    endpoints.erase(duplicates, endpoints.end());
    return endpoints;
}

std::vector<SerialEndpoint> enumerateSerialEndpoints() {
    std::vector<SerialPortListing> listing;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortListing port;
        // The selection compares full paths, so the system location is needed here; the short port
        // name lacks the /dev/ part and would never match.
        port.path = info.systemLocation().toStdString();
        if (info.hasVendorIdentifier()) {
            port.vendorId = info.vendorIdentifier();
        }
        if (info.hasProductIdentifier()) {
            port.productId = info.productIdentifier();
        }
        port.serialNumber = info.serialNumber().toStdString();
        listing.push_back(std::move(port));
    }
    return selectInstrumentEndpoints(listing);
}

} // namespace tovrin::vmt620
