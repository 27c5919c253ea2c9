#pragma once

// The status presentation's texts: the status-bar line and the device status
// card with its pages. Pure functions of the facts read from the controller
// once per refresh, so that the devices dock and the window only set what
// they return (and only when it changed).

#include "core/channel_descriptor.h"
#include "desktop/controller/connected_device.h"
#include "engine/acquisition_snapshot.h"

#include <QString>

#include <string>
#include <vector>

namespace tovrin::desktop {

// State dot colours.
inline constexpr const char* kStatusNeutral = "#b6c7df";
inline constexpr const char* kStatusHealthy = "#64dab3";
inline constexpr const char* kStatusWarning = "#ffd184";
inline constexpr const char* kStatusFault = "#ff9b9b";

// What the status texts read of the controller and the window.
struct StatusFacts {
    bool sleeping = false;
    bool reconnecting = false;
    std::vector<DeviceListEntry> connectedDevices; // Controller::connectedDevices
    std::vector<DeviceListEntry> deviceList;       // Controller::deviceList
    const std::vector<ChannelDescriptor>* channels = nullptr; // the live list (visibleChannels)
    const AcquisitionSnapshot* snapshot = nullptr;
    const ChannelDescriptor* selected = nullptr; // the controller's selection, or none
    bool multiDevice = false;
    // The page key of the device chosen in the device selector; empty when
    // its current item names no port.
    QString selectorKey;

    // The replay page is shown: the card speaks of the replay channel.
    bool replayPage = false;
    const ChannelDescriptor* replayChannel = nullptr; // the selected replay channel, or none
    bool replayPlaying = false;
    bool replayComplete = false;

    // While the manual recording runs: its file's size so far and how long
    // it has run.
    std::uint64_t recordingBytes = 0;
    double recordingSeconds = 0.0;
};

// The key of a device-list entry's page, and of the device selector's item
// with the same port and USB serial number.
QString deviceStatusKey(const QString& portPath, const QString& usbSerial);

// "%1 SPS · %2": the channel's rate and signal chain.
QString statusRateText(const ChannelDescriptor& channel);

// 0 "未记录", 1 "记录中", 2 "正在结束记录", 3 "记录已保存",
// 4 "记录失败 · 文件不完整"; any other state gives an empty text.
QString recordingStateText(int state);

// While the manual recording's failure is shown: why it failed and the
// file, for the tooltip of each text that says it failed; empty otherwise.
QString recordingFailureDetail(const StatusFacts& facts);

// The status bar's line: connection, acquisition, recording, channel count
// and clock, joined by "  ·  ". A running recording names its file, its size
// and how long it has run.
QString sessionStatusText(const StatusFacts& facts);

// The device status card and its pager for one refresh.
struct DeviceStatusView {
    std::vector<QString> keys; // one per page, in page order
    std::size_t index = 0;     // the page shown
    QString html;              // "sidebarDeviceInfo"
    QString toolTip;
};

// currentKey: the page the user stepped to; cleared when that page is gone.
DeviceStatusView deviceStatusView(const StatusFacts& facts, QString& currentKey);

} // namespace tovrin::desktop
