#pragma once

// The steps of reading one channel of a recording's metadata, shared by the
// reader's source files. Each step reads its members into the descriptor and
// throws runtime_error with its own text at the first violation; the steps run
// in a fixed order, later ones relying on what earlier ones read.

#include "core/channel_descriptor.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace tovrin::desktop::metadata_reading {

struct ChannelReading {
    QJsonObject object; // the channel's member of "channels"
    int version = 0;    // the document's schema version
    ChannelDescriptor channel;
    bool firmwareElectrical = false; // the instrument's voltage companion of a bridge input
};

[[noreturn]] void refuse(const char* message);

// The value when it is a JSON number holding a whole number, else none.
std::optional<double> wholeNumber(const QJsonValue& value);
// The value when it is a finite JSON number greater than 0, else none.
std::optional<double> positiveNumber(const QJsonValue& value);

// "sensor": identity, direction, voltage nameplate and bridge settings.
void readSensor(ChannelReading& reading);
// "scale": factor, offset, revision, output range, base offset, loading
// points and the IEPE snapshot.
void readScale(ChannelReading& reading);
// The derived-channel flags, the scale's voltage input and what either
// demands of the channel.
void readDerivedChannel(ChannelReading& reading);
// "deviceElectrical", the instrument's table behind a voltage companion.
void readDeviceElectrical(ChannelReading& reading);

} // namespace tovrin::desktop::metadata_reading
