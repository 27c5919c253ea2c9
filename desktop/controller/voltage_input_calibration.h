#pragma once

// An IEPE or voltage input's calibration curve from the archive: whether the
// file belongs to the channel as it is now, and the scale it gives.

#include "core/channel_descriptor.h"
#include "desktop/controller/saved_calibration_view.h"

#include <QJsonObject>

#include <optional>

namespace tovrin::desktop {

// The view of a curve document for the channel. An empty document gives
// none, and so does a disabled one ("enabled" false; absent reads as true)
// with onlyIfEnabled. A document of another format, method or binding, with a
// unit text that is no unit symbol (code 7 is "m/s²") or without a revision
// is refused with runtime_error "标定档与当前传感器或输入条件不匹配"
// (translated); the scale's own refusals pass on.
std::optional<SavedCalibrationView> voltageInputCalibrationView(const ChannelDescriptor& channel,
                                                                const QJsonObject& document, bool onlyIfEnabled);

// The same for the channel's curve file (missing: none); the file's read
// refusals pass on.
std::optional<SavedCalibrationView> readVoltageInputCalibration(const ChannelDescriptor& channel, bool onlyIfEnabled);

// The scale of the view's curve on the channel, with the view's range as its
// output range.
ChannelScale voltageInputScaleFromView(const ChannelDescriptor& channel, const SavedCalibrationView& view);

} // namespace tovrin::desktop
