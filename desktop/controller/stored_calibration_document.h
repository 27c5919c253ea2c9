#pragma once

// Where a bridge channel's stored curve is read from: the instrument's own
// voltage-loading record when the channel's device keeps one, otherwise the
// calibration archive.

#include "core/channel_descriptor.h"
#include "core/data_source.h"

#include <QJsonObject>

namespace tovrin::desktop {

// The channel's stored curve as an archive document, or an empty object.
// No channel, or a calculated one, gives an empty object. With real
// instruments whose channel device offers a portable calibration, the
// device's record in the voltage-loading form (none: empty); otherwise the
// archive file that holds the curve (runtime_error "无法读取本机标定档案，或档案
// 过大" when it cannot be read).
QJsonObject readStoredCalibrationDocument(const ChannelDescriptor* channel, bool realDevices, DataSource* source);

} // namespace tovrin::desktop
