#pragma once

// The application's settings store and the keys under which per-channel
// settings live. A channel's settings are keyed by a hash of its id, so the
// same channel finds them again on every launch and every device, whatever
// characters its id holds.

#include <QByteArrayView>
#include <QSettings>
#include <QString>

#include <string_view>

namespace tovrin::desktop {

// Settings groups keyed by channelSettingsKey.
inline constexpr QStringView kChannelNamesGroup = u"channelNames";
inline constexpr QStringView kChannelQuantitiesGroup = u"channelQuantities";
inline constexpr QStringView kDirectVoltageSensorsGroup = u"directVoltageSensors";
// Settings group of the processing settings, keyed per channel set.
inline constexpr QStringView kMathChannelsGroup = u"mathChannels";
// Whether the instruments keep their bridge excitation on outside acquisition.
inline constexpr QStringView kExcitationPreheatKey = u"excitationPreheat/enabled";

// The settings store of organisation "TOVRIN", application "TovrinMeasurement".
QSettings applicationSettings();

// Lower-case hexadecimal SHA-256 of the bytes (64 characters).
QString sha256Hex(QByteArrayView bytes);

// group + "/" + sha256Hex of the channel id's UTF-8 bytes, for example
// "channelNames/ba78…" for the id "abc".
QString channelSettingsKey(QStringView group, std::string_view channelId);

} // namespace tovrin::desktop
