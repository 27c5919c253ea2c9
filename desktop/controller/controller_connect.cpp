/*
 * Moves the controller from its current set of instruments to a requested list of serial ports.
 * The list is checked against the enumeration, devices that stay are kept, and sources for new
 * ones are built and checked before the engine is touched, so a failure up to there leaves the
 * connection as it was. The engine then swaps devices, or a new engine replaces the simulator's.
 * finishConnection completes the change with settings, TEDS, calibration, selection and signals.
 * Errors leave connectDevices as exceptions for its caller to report.
 */
#include "desktop/controller/controller.h"

#include "core/translation.h"
#include "desktop/controller/acquisition_status.h"
#include "desktop/controller/channel_helpers.h"
#include "desktop/controller/firmware_details.h"
#include "desktop/controller/processing_settings.h"
#include "desktop/controller/settings_keys.h"
#include "sources/source_group.h"
#include "sources/vmt620/source.h"

#include <QJsonArray>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace tovrin::desktop {

namespace {

// Returns a pointer into the caller's vector, or null when the path is not listed, so it is valid
// only while that vector is unchanged.
const vmt620::SerialEndpoint* endpointAt(const std::vector<vmt620::SerialEndpoint>& endpoints,
                                         const std::string& devicePath) {
    const auto found = std::find_if(endpoints.begin(), endpoints.end(), [&](const vmt620::SerialEndpoint& endpoint) {
        return endpoint.devicePath == devicePath;
    });
    return found == endpoints.end() ? nullptr : &*found;
}

// Sorted, without repeats, each one listed; nothing is logged before this.
std::vector<std::string> checkedPorts(std::vector<std::string> ports,
                                      const std::vector<vmt620::SerialEndpoint>& endpoints) {
    // Sorting brings equal ports together for the repeat check: B, A, B becomes A, B, B and is
    // refused. connectDevices also depends on this order for its binary search.
    std::sort(ports.begin(), ports.end());
    if (std::adjacent_find(ports.begin(), ports.end()) != ports.end()) {
        throw std::invalid_argument(trStdString("设备连接列表包含重复端口"));
    }
    for (const std::string& port : ports) {
        if (!endpointAt(endpoints, port)) {
            throw std::runtime_error(trStdString("所选设备已不在串口列表中，请刷新设备"));
        }
    }
    return ports;
}

ConnectedDevice describeDevice(const vmt620::Source& source, const vmt620::SerialEndpoint& endpoint) {
    const vmt620::DeviceIdentity& identity = source.identity();
    const FirmwareVersion firmware{identity.firmwareMajor, identity.firmwareMinor, identity.firmwarePatch};
    const std::vector<ChannelDescriptor> channels = source.channels();
    ConnectedDevice device;
    // Taken from the first channel, and empty when the source has none. copySelectedDeviceDetails
    // later matches a channel to its device by this id.
    device.deviceId = channels.empty() ? std::string() : channels.front().deviceId;
    device.devicePath = endpoint.devicePath;
    device.usbSerialNumber = endpoint.usbSerialNumber;
    device.maxCalibrationPoints = calibrationPointLimit(firmware);
    device.rawCodeBasis = rawCodeBasis(firmware);
    device.serialNumber = identity.serialNumber;
    // One multi-argument fill: a "%" in the path or serial number stays text.
    device.label = desktop::tr("%1 · 固件 %2.%3.%4 · SN %5")
                       .arg(toQString(endpoint.devicePath), QString::number(firmware.major),
                            QString::number(firmware.minor), QString::number(firmware.patch),
                            toQString(identity.serialNumber));
    return device;
}

// Instruments sharing a USB serial number must be told apart by their own
// serial numbers.
void checkIdentities(const std::vector<ConnectedDevice>& devices, const std::map<std::string, int>& usbSerialCounts) {
    for (const ConnectedDevice& device : devices) {
        // Without a USB serial number there is nothing to compare, so such devices are skipped.
        if (device.usbSerialNumber.empty()) {
            continue;
        }
        // The counts cover the whole enumeration, not just the devices being connected. An
        // instrument without its own serial number is therefore refused even when the other one
        // with the same USB serial number is merely plugged in.
        const auto count = usbSerialCounts.find(device.usbSerialNumber);
        if (count != usbSerialCounts.end() && count->second > 1 && device.serialNumber.empty()) {
            throw std::runtime_error(trStdString("USB身份重复的采集器须先设置不同的设备序列号"));
        }
        // The count includes the device itself, so 1 means unique. Two devices with the same USB
        // serial number pass with own numbers 7 and 8, and fail with 7 and 7, where the count is
        // 2.
        const auto twins = std::count_if(devices.begin(), devices.end(), [&](const ConnectedDevice& other) {
            return other.usbSerialNumber == device.usbSerialNumber && other.serialNumber == device.serialNumber;
        });
        if (twins > 1) {
            throw std::runtime_error(trStdString("采集器通道身份重复，请核对设备序列号"));
        }
    }
}

} // namespace

// The requested ports are the complete set to hold afterwards: a connected device that is not
// among them is removed. It does not check that acquisition is idle; connectVmt620At and
// setDeviceConnections do that before they call.
bool Controller::connectDevices(const std::vector<std::string>& requestedPorts,
                                const std::vector<vmt620::SerialEndpoint>& endpoints) {
    const std::vector<std::string> ports = checkedPorts(requestedPorts, endpoints);
    QJsonArray portList;
    for (const std::string& port : ports) {
        portList.append(toQString(port));
    }
    logSessionEvent("device_selection_attempt", {{QStringLiteral("ports"), portList}});

    // Saved now because finishConnection overwrites the selection and the calibration view while
    // it works through the new channels.
    const bool wasReal = realDevices_;
    const std::string previousSelection = selectedChannelId_;
    const std::optional<SavedCalibrationView> previousView = savedCalibration_;

    std::map<std::string, int> usbSerialCounts;
    for (const vmt620::SerialEndpoint& endpoint : endpoints) {
        if (!endpoint.usbSerialNumber.empty()) {
            ++usbSerialCounts[endpoint.usbSerialNumber];
        }
    }

    std::vector<ConnectedDevice> devices;
    std::vector<std::string> removedDeviceIds;
    for (const ConnectedDevice& device : connectedDeviceList_) {
        // Devices are matched by path alone, and a match keeps its existing source and description
        // without being opened again.
        if (std::binary_search(ports.begin(), ports.end(), device.devicePath)) {
            devices.push_back(device);
        } else {
            removedDeviceIds.push_back(device.deviceId);
        }
    }

    // Sources built here close their ports when anything below fails.
    MemberSources newSources;
    std::vector<std::string> newChannelIds;
    for (const std::string& port : ports) {
        const bool kept = std::any_of(devices.begin(), devices.end(),
                                      [&](const ConnectedDevice& device) { return device.devicePath == port; });
        if (kept) {
            continue;
        }
        // checkedPorts has already found each port in this list, so the lookup cannot give null.
        const vmt620::SerialEndpoint& endpoint = *endpointAt(endpoints, port);
        vmt620::TransportPtr transport = transportFactory_(endpoint);
        // Tells the source that its USB serial number does not identify it alone. Empty numbers
        // were not counted and never set the flag.
        const bool duplicateUsbIdentity =
            !endpoint.usbSerialNumber.empty() && usbSerialCounts[endpoint.usbSerialNumber] > 1;
        auto source = std::make_unique<vmt620::Source>(std::move(transport), endpoint, duplicateUsbIdentity,
                                                       services_.clock);
        // The description is read from the source while it is still held here; afterwards the
        // source is moved into newSources and on to the engine.
        ConnectedDevice device = describeDevice(*source, endpoint);
        const std::vector<ChannelDescriptor> sourceChannels = source->channels();
        newChannelIds.push_back(sourceChannels.empty() ? std::string() : sourceChannels.front().id);
        devices.push_back(std::move(device));
        newSources.push_back(std::move(source));
    }

    // The requested set equals the connected one, so the engine, the plots and the selection stay
    // untouched and no signal is sent.
    if (wasReal && newSources.empty() && removedDeviceIds.empty()) {
        return true;
    }
    // Kept and new devices are checked together, since a new one may clash with one already
    // connected. This has to come before the engine changes, while throwing still alters nothing.
    checkIdentities(devices, usbSerialCounts);

    // Read before source_ can be replaced. A change among real devices carries the current state
    // over; coming from the simulator, the stored setting decides.
    const bool preheat = wasReal ? source_ && source_->excitationPreheat()
                                 : applicationSettings().value(kExcitationPreheatKey.toString(), false).toBool();
    if (wasReal) {
        // The engine returns the math definitions that are still in use after the change. They
        // replace both lists, with low-pass definitions kept apart from the others.
        const std::vector<MathChannelDefinition> kept = engine_->changeDevices(std::move(newSources), removedDeviceIds);
        mathDefinitions_.clear();
        lowPassDefinitions_.clear();
        for (const MathChannelDefinition& definition : kept) {
            (definition.lowPass ? lowPassDefinitions_ : mathDefinitions_).push_back(definition);
        }
        // The plotted ids may belong to a device that was just removed.
        plottedChannels_.clear();
    } else {
        auto group = std::make_unique<SourceGroup>(std::move(newSources), services_.clock);
        // The pointer is taken before the group is moved into the engine. The engine owns the
        // group from then on, so source_ is valid only as long as engine_ holds it.
        DataSource* groupSource = group.get();
        auto engine = std::make_unique<AcquisitionEngine>(std::move(group), services_.clock, UtcClock{},
                                                          services_.recordingWrite);
        // The simulator goes with the old engine.
        engine_ = std::move(engine);
        settledSnapshots_.reset();
        source_ = groupSource;
        simulator_ = nullptr;
    }
    if (preheat && source_->supportsExcitationPreheat()) {
        try {
            source_->setExcitationPreheat(true);
        } catch (const std::exception&) {
            // The connection stands without the preheat.
        }
    }

    // Needs the old connectedDeviceList_, so it must run before the list is replaced below.
    // Devices that were left are remembered as disconnected, and those now connected are taken off
    // that record.
    for (const ConnectedDevice& device : connectedDeviceList_) {
        const bool stays = std::any_of(devices.begin(), devices.end(),
                                       [&](const ConnectedDevice& d) { return d.devicePath == device.devicePath; });
        if (!stays) {
            disconnectedEndpoints_.insert(endpointKey({device.devicePath, device.usbSerialNumber}));
        }
    }
    for (const ConnectedDevice& device : devices) {
        const std::string key = endpointKey({device.devicePath, device.usbSerialNumber});
        disconnectedEndpoints_.erase(key);
        // Remembered by endpoint, so deviceList can still show the serial number once the
        // instrument is disconnected but plugged in.
        knownSerialNumbers_[key] = device.serialNumber;
    }

    connectedDeviceList_ = std::move(devices);
    realDevices_ = true;
    multiDevice_ = connectedDeviceList_.size() >= 2;
    // front() needs at least one device; both callers turn an empty selection away first. Kept
    // devices come before new ones, so with COM5 connected and COM3 added the list is COM5, COM3
    // and COM5 stays primary.
    primaryEndpoint_ = {connectedDeviceList_.front().devicePath, connectedDeviceList_.front().usbSerialNumber};
    portMissing_ = false;
    QStringList labels;
    for (const ConnectedDevice& device : connectedDeviceList_) {
        labels.append(device.label);
    }
    deviceDescription_ = labels.join(QStringLiteral("；"));
    tedsResults_.clear();

    finishConnection(wasReal, previousSelection, previousView, newChannelIds);
    return true;
}

// Everything after the device set changed: settings, stored calibration and
// TEDS of the new channels, the selection, the interface and the log.
void Controller::finishConnection(bool wasReal, const std::string& previousSelection,
                                  const std::optional<SavedCalibrationView>& previousView,
                                  const std::vector<std::string>& newChannelIds) {
    // Must come first: the loop below finds each new channel, and through it its device, in
    // channels_.
    loadChannelSettings();

    std::vector<std::string> tedsAppliedIds;
    // The saved-curve view each new channel ends with (none included): the
    // one held at the end must be the finally selected channel's.
    std::map<std::string, std::optional<SavedCalibrationView>> newChannelViews;
    for (const std::string& id : newChannelIds) {
        // The steps for a channel work on the current selection, so each new channel is selected
        // in turn without signals. The final selection is made after the loop.
        selectedChannelId_ = id;
        syncSelectedDevice();
        // Without this, a channel that restores nothing would be recorded with the view of the
        // channel before it.
        dropSavedCalibrationView();
        // A nameplate read from the sensor takes precedence over stored data. Only when none was
        // applied does a bridge channel get its stored calibration, and a measured channel with
        // another input its voltage sensor nameplate.
        if (autoReadTeds(id)) {
            tedsAppliedIds.push_back(id);
        } else if (const ChannelDescriptor* channel = selectedChannel(); channel && !channel->calculated) {
            if (channel->input == InputKind::bridge) {
                applyStoredCalibration(false);
            } else {
                restoreVoltageSensorNameplate(*channel);
            }
        }
        newChannelViews[id] = savedCalibration_;
    }

    // Coming from the simulator, the processing is always loaded. After a change among real
    // devices it is loaded only if something is stored for the present channels; otherwise the
    // definitions kept by the engine stay in force.
    if (!wasReal || applicationSettings().contains(mathChannelsSettingsKey(engine_->channels()))) {
        loadChannelProcessing();
    }
    // Loaded a second time because TEDS may have stored quantities and the processing may have
    // changed the engine's channels since the first load.
    loadChannelSettings();

    // The earlier selection is kept if its channel still exists; otherwise the first channel is
    // taken, or an empty id when there are none.
    selectedChannelId_ = channels_.contains(previousSelection) ? previousSelection
                         : channels_.empty()                           ? std::string()
                                                                       : channels_.front().id;
    syncSelectedDevice();
    // A new channel gets the view recorded for it in the loop, even if that is none. An unchanged
    // selection gets back the view held before the connection, and any other channel starts
    // without one.
    if (const auto view = newChannelViews.find(selectedChannelId_); view != newChannelViews.end()) {
        savedCalibration_ = view->second;
    } else if (selectedChannelId_ == previousSelection) {
        savedCalibration_ = previousView;
    } else {
        dropSavedCalibrationView();
    }

    // Polled after the selection is settled and before the signals, so receivers find a snapshot
    // that fits it. The TEDS signals were held back until now for the same reason.
    snapshot_ = pollEngine();
    for (const std::string& id : tedsAppliedIds) {
        emit tedsApplied(toQString(id));
    }
    emit channelsChanged();
    emit selectionChanged();
    emit updated();

    logSessionEvent("device_connected", acquisitionStatusJson(snapshot_, channels_));
    QString text = desktop::tr("已连接 ") + deviceDescription_ +
                   (multiDevice_ ? desktop::tr("。独立时钟，未硬件同步；开始预览时开启各设备激励，停止时全部关闭。")
                                 : desktop::tr("。开始预览时开启激励，停止时关闭激励。"));
    if (!tedsAppliedIds.empty()) {
        text += desktop::tr("已自动读取 TEDS 并启用灵敏度换算。");
    }
    emit message(text);
}

} // namespace tovrin::desktop
