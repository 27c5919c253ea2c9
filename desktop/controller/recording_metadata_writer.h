#pragma once

// The metadata document a recording starts with: the whole channel
// configuration at the moment recording began (identity, input, exact rate,
// sensor, scale with its calibration snapshot, the instrument's electrical
// table, quantity), the calculated-channel definitions and the display layout.
// Composed as Qt JSON objects, so every object's members are written in key
// order; the text is compact.

#include "core/channel_descriptor.h"
#include "core/math_channel_definition.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <span>

namespace tovrin::desktop {

// Everything the document is made of, as the controller holds it when a
// recording starts.
struct RecordingMetadataInputs {
    QString softwareVersion;
    bool realDevices = false; // instruments rather than simulated devices
    QString deviceInfo;       // description of the connected instruments; not written on simulated devices
    QDateTime createdAt;      // written in UTC
    std::span<const ChannelDescriptor> channels; // the full list, device-calculated channels included
    std::span<const MathChannelDefinition> filterDefinitions;
    std::span<const MathChannelDefinition> calculatedDefinitions;
    QJsonObject displayLayout; // opaque; an empty object when the window offers none
};

// The document as compact JSON text. "schemaVersion" is 5 when a channel is an
// engineering input, else 4 when one is a voltage input, else 3 when a scale
// takes the input voltage, else 2 (also without channels).
QString composeRecordingMetadata(const RecordingMetadataInputs& inputs);

} // namespace tovrin::desktop
