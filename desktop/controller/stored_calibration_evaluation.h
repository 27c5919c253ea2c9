#pragma once

// Whether a bridge channel's stored curve still belongs to the channel as it
// is configured now. The curve may come from the instrument's voltage-loading
// record, from a loading file of the archive, or only from the instrument's
// older raw-code point table; each case ends in a view that says whether the
// curve may be enabled and why not.

#include "core/channel_descriptor.h"
#include "core/channel_table.h"
#include "core/device_records.h"
#include "desktop/controller/saved_calibration_view.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <string>

namespace tovrin::desktop {

// What the evaluation needs of the controller and the devices.
struct StoredCalibrationContext {
    std::string selectedChannelId;
    ChannelTable channels;
    bool realDevices = false;
    QString rawCodeBasis; // the connected instrument's raw-code basis text; empty with simulated devices
    // The instrument's raw-code point table of a channel; read only, and
    // only with real instruments.
    std::function<vmt620::DeviceCalibrationTable(const std::string& channelId)> readDevicePointTable;
};

// The view of the document for the selected channel. runtime_error "请选择通道"
// when the selected channel is not in the list; the refusals of a
// voltage-loading document without a usable companion or with an unusable
// curve, of a simulated device without a loading file ("本机没有可读取的多点
// 标定档案") and of an instrument without stored points ("设备没有已保存的标定
// 点") are runtime errors with those translated texts; the core's curve checks
// pass on.
SavedCalibrationView evaluateStoredCalibration(const QJsonObject& document, const StoredCalibrationContext& context);

} // namespace tovrin::desktop
