#pragma once

// The texts of the properties dock: the inspector's seven values, the rich
// text "channelProperties" in its variants (the channel as configured, a
// calculated channel after a nameplate edit, a device, a replay channel's
// record snapshot). Pure functions of the channel and a few facts, so that
// each rule is written once and tested without widgets. Rich texts escape
// every name, unit, label and revision; the inspector's values are plain.

#include "core/channel_descriptor.h"
#include "core/math_channel_definition.h"
#include "desktop/controller/rates_beyond_limit.h"

#include <QString>

#include <array>
#include <optional>

namespace tovrin::desktop {

// The seven inspector values: the device, then sensor, input, sample rate,
// range, low-pass and scaling state; all "—" without a channel.
struct InspectorTexts {
    QString device;
    std::array<QString, 6> values;
    bool editable = false;  // "editInspectorChannel" may open the channel
    bool described = false; // "showInspectorDetails" has a channel to describe
};

// channel: the selected channel of the page's list, null when none;
// lowPass: the channel's low-pass setting (ignored on the replay page);
// departure: the channel's device's samples come beyond the rate the times
// follow, said under its rate (null when not, and on the replay page).
InspectorTexts inspectorTexts(const ChannelDescriptor* channel, bool replayPage,
                              const std::optional<LowPassSettings>& lowPass,
                              const RateBeyondLimit* departure = nullptr);

// The range part of the properties text and of the record snapshot:
// "<br>量程：…" for a calibrated scale with an output range, the nameplate's
// sensitivity and range for valid bridge settings, the scale's output range
// otherwise, else empty. escapedUnit goes in as given.
QString rangePartText(const ChannelDescriptor& channel, const QString& escapedUnit);

// The properties text of a channel as the configuration table shows it;
// deviceDescription: the controller's description of the connected devices.
QString channelPropertiesText(const ChannelDescriptor& channel, const QString& deviceDescription);

// The properties text after a nameplate edit of a calculated or
// device-calculated channel; none for other channels (their text stays).
std::optional<QString> editedChannelPropertiesText(const ChannelDescriptor& channel);

// A device row of the tree: its label, and the connected devices'
// description with real instruments, else "模拟设备".
QString deviceSummaryText(const QString& deviceLabel, bool realDevices, const QString& deviceDescription);

// A replay channel's record snapshot: what the recording says of it.
QString recordSnapshotText(const ChannelDescriptor& channel);

} // namespace tovrin::desktop
