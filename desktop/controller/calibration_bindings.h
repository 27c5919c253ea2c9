#pragma once

// Binding objects: the conditions under which a calibration curve was taken.
// A stored curve is used only while the channel's binding, built the same way
// now, still equals the stored one.

#include "core/channel_descriptor.h"
#include "core/device_records.h"

#include <QJsonObject>
#include <QString>

namespace tovrin::desktop {

// The bridge binding: "channel", "sensorSerial", "unitCode" (4 without bridge
// settings), "sensitivityMvPerV" and "range" (0 without), "sensorValid",
// "direction", "gain", "sixWire", "rate" (exact rate object); "bridgeType"
// only when not a full bridge; with a raw-code basis text, "rawCodeBasis"
// (the text before its first "/") and, when the text has a "/" and the
// channel runs at 50 Hz or slower, "filterProfile" (the text after it).
QJsonObject bridgeCalibrationBinding(const ChannelDescriptor& channel, const QString& rawCodeBasis);

// The binding of an IEPE, displacement or direct-voltage curve: "deviceId",
// "channelId", "sensorSerial", "rate", "gain", "voltageLimit" (0 without a
// limit) and "inputCalibrationRevision".
QJsonObject voltageCalibrationBinding(const ChannelDescriptor& channel);

// The binding of an instrument's voltage-loading record: the channel's bridge
// binding without raw-code basis and without "rate", with the record's sensor
// serial, bridge settings, direction, gain and wiring, and "electricalRevision"
// "firmware-electrical-v1/<table sequence>".
QJsonObject voltageLoadingBinding(const ChannelDescriptor& channel, const vmt620::PortableCalibration& record);

// Sets "unitCode", "range", "sensitivityMvPerV" and "sensorValid" of target to
// those of source (a member source lacks is removed from target).
void copyNameplateBindingFields(QJsonObject& target, const QJsonObject& source);

} // namespace tovrin::desktop
