#pragma once

// The instruments the controller is connected to, and the rows of the device
// list the interface shows.

#include <QString>

#include <cstdint>
#include <string>

namespace tovrin::desktop {

// One connected instrument.
struct ConnectedDevice {
    std::string deviceId; // of the first channel the source reports
    std::string devicePath;
    std::string usbSerialNumber;
    std::uint32_t maxCalibrationPoints = 11;
    QString rawCodeBasis;
    std::string serialNumber; // from the device identity
    QString label;
};

// One row of the device list: a connected instrument or a listed free port.
struct DeviceListEntry {
    std::string devicePath;
    std::string usbSerialNumber;
    std::string serialNumber; // empty when unknown
    bool connected = false;
    bool present = false; // listed by the last enumeration
    std::string deviceId; // empty when not connected

    bool operator==(const DeviceListEntry&) const = default;
};

} // namespace tovrin::desktop
