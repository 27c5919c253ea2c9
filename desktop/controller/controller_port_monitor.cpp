#include "desktop/controller/controller.h"

#include "core/thread_name.h"
#include "core/translation.h"
#include "desktop/controller/channel_helpers.h"
#include "desktop/controller/instrument_wait_hint.h"

#include <algorithm>
#include <chrono>

namespace tovrin::desktop {

namespace {

using EndpointKeys = std::set<std::string>;

EndpointKeys keysOf(const std::vector<vmt620::SerialEndpoint>& endpoints) {
    EndpointKeys keys;
    for (const vmt620::SerialEndpoint& endpoint : endpoints) {
        keys.insert(endpointKey(endpoint));
    }
    return keys;
}

void keepListed(std::set<std::string>& keys, const EndpointKeys& listed) {
    std::erase_if(keys, [&](const std::string& key) { return listed.count(key) == 0; });
}

} // namespace

// One tick starts an enumeration on a thread of its own; a later tick takes
// its result once it is there, so the interface thread never waits for the
// system's device listing.
void Controller::checkDevicePorts() {
    if (!portMonitorTimer_.isActive() || systemSleeping_ || reconnectingDevice_) {
        return;
    }
    if (!enumerationPending()) {
        try {
            // The job runs on its own copy: it never reaches into the
            // controller, which may be destroyed while the job still runs.
            pendingEnumeration_ = std::async(std::launch::async, [enumerator = portEnumerator_] {
                nameCurrentThread("port-scan");
                return enumerator();
            });
        } catch (const std::exception& error) {
            reportOperationError(error);
        }
        return;
    }
    if (pendingEnumeration_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return;
    }
    std::future<std::vector<vmt620::SerialEndpoint>> finished = std::move(pendingEnumeration_);
    const bool stale = enumerationStale_;
    // The flag belongs to the result taken now, whatever it turns out to be.
    enumerationStale_ = false;
    std::vector<vmt620::SerialEndpoint> endpoints;
    try {
        endpoints = finished.get();
    } catch (const std::exception& error) {
        reportOperationError(error);
        return;
    }
    if (stale) {
        return;
    }
    evaluateEnumeration(endpoints);
}

void Controller::waitForPendingEnumeration() {
    if (enumerationPending()) {
        pendingEnumeration_.wait();
    }
}

void Controller::evaluateEnumeration(const std::vector<vmt620::SerialEndpoint>& endpoints) {
    // A connection refreshes on its own; a port that only comes or goes
    // changes the window's device selector, which an idle tick would skip.
    const std::vector<DeviceListEntry> listedBefore = deviceList();
    evaluateListedEndpoints(endpoints);
    if (deviceList() != listedBefore) {
        markShownStateChanged();
    }
}

void Controller::evaluateListedEndpoints(const std::vector<vmt620::SerialEndpoint>& endpoints) {
    storeEnumeration(endpoints);
    const EndpointKeys listed = keysOf(endpoints);
    keepListed(disconnectedEndpoints_, listed);
    keepListed(offeredEndpoints_, listed);

    std::vector<std::string> presentPorts;
    for (const ConnectedDevice& device : connectedDeviceList_) {
        if (listed.count(endpointKey({device.devicePath, device.usbSerialNumber})) != 0) {
            presentPorts.push_back(device.devicePath);
        }
    }
    const bool allPresent = presentPorts.size() == connectedDeviceList_.size();
    if (portMissing_ != !allPresent) {
        portMissing_ = !allPresent;
        logSessionEvent(portMissing_ ? "device_port_missing" : "device_port_returned");
    }

    const bool automatic = !autoConnectPaused_ && (realDevices_ || !multiDevice_) && isIdle() &&
                           snapshot_.recording.state != RecordingWriter::State::Failed;
    if (!automatic) {
        return;
    }
    if (!allPresent) {
        if (presentPorts.empty()) {
            if (!useSimulatedDevices(false)) {
                return;
            }
            emit message(desktop::tr("VMT620 已断开，等待重新接入。"));
        } else {
            // The missing devices leave the group.
            try {
                connectDevices(presentPorts, endpoints);
            } catch (const std::exception& error) {
                reportOperationError(error);
            }
        }
    }
    // The devices just found missing were marked as disconnected; being
    // unlisted, they are new when they come back.
    keepListed(disconnectedEndpoints_, listed);
    connectListedEndpoints(endpoints);
    if (endpoints.empty() && !realDevices_) {
        emit message(instrumentWaitHint());
    }
}

// Each newly listed instrument is tried once while it stays listed.
void Controller::connectListedEndpoints(const std::vector<vmt620::SerialEndpoint>& endpoints) {
    for (const vmt620::SerialEndpoint& endpoint : endpoints) {
        const std::string key = endpointKey(endpoint);
        const bool connected = std::any_of(connectedDeviceList_.begin(), connectedDeviceList_.end(),
                                           [&](const ConnectedDevice& d) { return d.devicePath == endpoint.devicePath; });
        if (connected || disconnectedEndpoints_.count(key) != 0 || offeredEndpoints_.count(key) != 0) {
            continue;
        }
        offeredEndpoints_.insert(key);
        std::vector<std::string> ports;
        for (const ConnectedDevice& device : connectedDeviceList_) {
            ports.push_back(device.devicePath);
        }
        ports.push_back(endpoint.devicePath);
        try {
            connectDevices(ports, endpoints);
        } catch (const std::exception& error) {
            reportOperationError(error);
        }
    }
}

// Refuses and ends acquisition tasks on instruments.
bool Controller::instrumentPortMissing() const {
    return portMissing_;
}

} // namespace tovrin::desktop
