/*
 * Tracks which serial ports are present and which instruments are connected, and turns requests to
 * connect or disconnect into a complete port list for connectDevices. Each such change takes a new
 * enumeration, which storeEnumeration keeps in lastEnumeration_. connectVmt620At and
 * setDeviceConnections require an idle controller and turn exceptions into reported errors.
 * deviceList combines both views for display, and sets of endpoint keys remember which instruments
 * were left or already tried.
 */
#include "desktop/controller/controller.h"

#include "core/translation.h"
#include "desktop/controller/channel_helpers.h"
#include "desktop/controller/usb_serial_number.h"
#include "sources/vmt620/serial_error.h"

#include <algorithm>
#include <stdexcept>

namespace tovrin::desktop {

namespace {

bool listedAs(const std::vector<vmt620::SerialEndpoint>& endpoints, const std::string& key) {
    return std::any_of(endpoints.begin(), endpoints.end(),
                       [&](const vmt620::SerialEndpoint& endpoint) { return endpointKey(endpoint) == key; });
}

} // namespace

std::vector<vmt620::SerialEndpoint> Controller::enumeratePorts() {
    std::vector<vmt620::SerialEndpoint> endpoints = portEnumerator_();
    // Results older than this listing must never be applied.
    enumerationStale_ = enumerationPending();
    storeEnumeration(endpoints);
    return endpoints;
}

void Controller::storeEnumeration(std::vector<vmt620::SerialEndpoint> endpoints) {
    lastEnumeration_ = std::move(endpoints);
    // Serial numbers of endpoints that are no longer listed are forgotten. The test reads
    // lastEnumeration_, so the new list has to be stored first.
    std::erase_if(knownSerialNumbers_, [this](const auto& entry) { return !listedAs(lastEnumeration_, entry.first); });
}

std::vector<DeviceListEntry> Controller::connectedDevices() const {
    std::vector<DeviceListEntry> entries;
    for (const ConnectedDevice& device : connectedDeviceList_) {
        // While no port is known to be missing, connected devices count as present without a
        // search. Otherwise both path and USB serial number must match, so another instrument at
        // the same path does not count.
        const bool present = !portMissing_ || std::any_of(lastEnumeration_.begin(), lastEnumeration_.end(),
                                                           [&](const vmt620::SerialEndpoint& endpoint) {
                                                               return endpoint.devicePath == device.devicePath &&
                                                                      endpoint.usbSerialNumber == device.usbSerialNumber;
                                                           });
        entries.push_back({device.devicePath, device.usbSerialNumber, device.serialNumber, true, present,
                           device.deviceId});
    }
    return entries;
}

std::vector<DeviceListEntry> Controller::deviceList() const {
    std::vector<DeviceListEntry> entries = connectedDevices();
    for (const vmt620::SerialEndpoint& endpoint : lastEnumeration_) {
        // Compared by path only, so an endpoint that shares its path with a connected device adds
        // no second entry.
        const bool listed = std::any_of(entries.begin(), entries.end(), [&](const DeviceListEntry& entry) {
            return entry.devicePath == endpoint.devicePath;
        });
        if (listed) {
            continue;
        }
        // A number read from the instrument during an earlier connection is preferred; otherwise
        // it is derived from the USB serial number.
        const auto known = knownSerialNumbers_.find(endpointKey(endpoint));
        std::string serial =
            known != knownSerialNumbers_.end() ? known->second : serialNumberFromUsbSerial(endpoint.usbSerialNumber);
        entries.push_back({endpoint.devicePath, endpoint.usbSerialNumber, std::move(serial), false, true, {}});
    }
    // Paths are compared as text, so COM10 comes before COM2.
    std::stable_sort(entries.begin(), entries.end(), [](const DeviceListEntry& a, const DeviceListEntry& b) {
        return a.devicePath < b.devicePath;
    });
    return entries;
}

bool Controller::connectVmt620(const QString& port) {
    return connectVmt620At(port);
}

bool Controller::connectEndpoint(const vmt620::SerialEndpoint& endpoint) {
    return connectVmt620At(toQString(endpoint.devicePath), endpoint);
}

// An empty port means every listed port. When an expected endpoint is given, it must still be
// listed under the same key, or the attempt ends before any port is opened.
bool Controller::connectVmt620At(const QString& port, const std::optional<vmt620::SerialEndpoint>& expected) {
    try {
        if (!isIdle()) {
            throw std::logic_error(trStdString("请先停止采集并等待记录结束"));
        }
        const std::vector<vmt620::SerialEndpoint> endpoints = enumeratePorts();
        if (expected && !listedAs(endpoints, endpointKey(*expected))) {
            throw std::runtime_error(trStdString("设备连接已变化，请重新选择设备。"));
        }
        const std::string wanted = toStdString(port);
        std::vector<std::string> selection;
        for (const vmt620::SerialEndpoint& endpoint : endpoints) {
            if (wanted.empty() || endpoint.devicePath == wanted) {
                selection.push_back(endpoint.devicePath);
            }
        }
        if (selection.empty()) {
            // A port named by the user says what keeps it from being used.
            if (const std::string problem = wanted.empty() ? std::string() : vmt620::serialPortProblem(wanted);
                !problem.empty()) {
                throw std::runtime_error(problem);
            }
            throw std::runtime_error(trStdString("未发现 VMT620 虚拟串口，请检查 USB；当前连接适用于 CDC 固件"));
        }
        if (!wanted.empty()) {
            // Connecting one more device keeps the others.
            for (const ConnectedDevice& device : connectedDeviceList_) {
                const bool selected = std::find(selection.begin(), selection.end(), device.devicePath) != selection.end();
                const bool listed = std::any_of(endpoints.begin(), endpoints.end(), [&](const vmt620::SerialEndpoint& e) {
                    return e.devicePath == device.devicePath;
                });
                // Connected devices that are no longer listed are left out, because checkedPorts
                // would refuse the whole request over them. With A and B connected, C requested
                // and only A and C listed, the selection is C, A and B is dropped.
                if (!selected && listed) {
                    selection.push_back(device.devicePath);
                }
            }
        }
        // Recorded before the attempt, so the endpoints count as offered even if connectDevices
        // throws.
        for (const vmt620::SerialEndpoint& endpoint : endpoints) {
            if (std::find(selection.begin(), selection.end(), endpoint.devicePath) != selection.end()) {
                offeredEndpoints_.insert(endpointKey(endpoint));
            }
        }
        connectDevices(selection, endpoints);
        // Reached only after a successful connection, which lifts the pause set by
        // pauseAutomaticConnection.
        autoConnectPaused_ = false;
        return true;
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

// An empty path means leaving the instruments for the simulator. Any other path must belong to a
// connected device, and the remaining ones are then requested as the new set.
bool Controller::disconnectDevice(const QString& devicePath) {
    if (devicePath.isEmpty()) {
        return useSimulatedDevices(false);
    }
    const std::string path = toStdString(devicePath);
    std::vector<std::string> remaining;
    bool found = false;
    for (const ConnectedDevice& device : connectedDeviceList_) {
        if (device.devicePath == path) {
            found = true;
        } else {
            remaining.push_back(device.devicePath);
        }
    }
    if (!found) {
        return reportOperationError(std::runtime_error(trStdString("指定设备当前未连接")));
    }
    return setDeviceConnections(remaining);
}

bool Controller::setDeviceConnections(const std::vector<std::string>& ports) {
    try {
        if (!isIdle()) {
            throw std::logic_error(trStdString("请先停止采集和记录再更改设备连接"));
        }
        // This is also how removing the last device ends: the remaining list is empty, and the
        // call with an empty path goes to the simulator instead of coming back here.
        if (ports.empty()) {
            return disconnectDevice({});
        }
        // If a port to be kept has vanished from the new enumeration, this throws and the present
        // connection stays.
        connectDevices(ports, enumeratePorts());
        return true;
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

void Controller::setAutoConnect(bool enabled) {
    // When this returns true, the request has been taken over there and the timer must not be
    // touched.
    if (deferAutoConnectWhileWaking(enabled)) {
        return;
    }
    if (!enabled) {
        portMonitorTimer_.stop();
        return;
    }
    portMonitorTimer_.start();
    // Checks at once, without waiting for the timer's first tick.
    checkDevicePorts();
}

void Controller::copySelectedDeviceDetails(const ChannelDescriptor& channel) {
    const auto device = std::find_if(connectedDeviceList_.begin(), connectedDeviceList_.end(),
                                     [&](const ConnectedDevice& d) { return d.deviceId == channel.deviceId; });
    // With no matching device, as for a channel with another device id, the earlier limit and code
    // basis stay.
    if (device != connectedDeviceList_.end()) {
        maxCalibrationPoints_ = static_cast<int>(device->maxCalibrationPoints);
        rawCodeBasis_ = device->rawCodeBasis;
    }
}

// Returning to the simulator: the instruments just left stay unconnected
// while they remain plugged in.
void Controller::forgetConnectedDevices() {
    // Reads connectedDeviceList_, so it has to run before clearDeviceConnectionState empties it.
    for (const ConnectedDevice& device : connectedDeviceList_) {
        disconnectedEndpoints_.insert(endpointKey({device.devicePath, device.usbSerialNumber}));
    }
}

// Leaves disconnectedEndpoints_ alone, so the instruments that were left are still remembered, and
// does not change realDevices_ either.
void Controller::clearDeviceConnectionState() {
    connectedDeviceList_.clear();
    primaryEndpoint_ = {};
    portMissing_ = false;
    tedsResults_.clear();
    tedsSignatures_.clear();
}

// What the sleep handling needs of the connection: the connected
// instruments, connecting the remembered one again at its new path (failures
// reported by the connection itself), pausing automatic connection, and the
// staleness of a background port enumeration across the sleep.
std::size_t Controller::connectedInstrumentCount() const {
    return realDevices_ ? connectedDeviceList_.size() : 0;
}

std::optional<vmt620::SerialEndpoint> Controller::primaryInstrumentEndpoint() const {
    if (!realDevices_ || connectedDeviceList_.empty()) {
        return std::nullopt;
    }
    return primaryEndpoint_;
}

// No expected endpoint is passed, since the path may differ from the one before the sleep. The
// path must not be empty, as that would select every listed port.
bool Controller::connectInstrumentAfterWake(const std::string& devicePath) {
    return connectVmt620At(QString::fromStdString(devicePath));
}

void Controller::pauseAutomaticConnection() {
    autoConnectPaused_ = true;
}

void Controller::markEnumerationStaleIfPending() {
    if (enumerationPending()) {
        enumerationStale_ = true;
    }
}

void Controller::clearEnumerationStaleUnlessPending() {
    // While an enumeration is still running the mark stays, so its late result is still recognized
    // as stale.
    if (!enumerationPending()) {
        enumerationStale_ = false;
    }
}

} // namespace tovrin::desktop
