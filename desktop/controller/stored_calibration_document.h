#pragma once

// Where a bridge channel's stored curve is read from: an instrument that keeps
// a portable calibration holds it itself; otherwise the local archive does.

#include "core/channel_descriptor.h"
#include "core/data_source.h"

#include <QJsonObject>
#include <QString>

namespace tovrin::desktop {

// The channel's stored curve as an archive document: with real instruments
// whose device offers a portable calibration, the voltage-loading document of
// its record (empty without one); otherwise the file
// storedBridgeCalibrationFilePath names (empty when missing; runtime_error
// "无法读取本机标定档案，或档案过大" when it cannot be read or is too large).
QJsonObject storedBridgeCalibrationDocument(const ChannelDescriptor& channel, DataSource& source, bool realDevices);

} // namespace tovrin::desktop
