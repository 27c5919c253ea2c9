#pragma once

// The filter and calculated-channel definitions as they are kept in the
// settings store: their JSON array form (also written into recording metadata)
// and the key of each physical channel set, so that the same instruments get
// their processing back whatever order they were connected in.

#include "core/channel_descriptor.h"
#include "core/math_channel_definition.h"

#include <QByteArray>
#include <QJsonArray>
#include <QSettings>
#include <QString>

#include <cstddef>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace tovrin::desktop {

// More stored entries than this are refused as a whole.
inline constexpr std::size_t kMaxStoredProcessingEntries = 32;

// One object per definition, in order: "id", "name", "inputX", "inputY",
// "expression", "unit", "enabled"; "lowPass" {"divisor", "cutoffHz"} only for a
// filter channel; "inputs" [{"symbol", "channelId"}] only when there are any.
QJsonArray mathDefinitionsJson(std::span<const MathChannelDefinition> definitions);

// The stored value: the compact JSON text of mathDefinitionsJson.
QByteArray storedProcessingValue(std::span<const MathChannelDefinition> definitions);

// The definitions of a stored value, in stored order. Missing texts read as
// empty, a missing "enabled" as false; a "lowPass" object without "divisor"
// gives divisor 0 and without "cutoffHz" a cut-off of -1, which the engine
// refuses; "inputs" elements without both a symbol and a channel id are
// skipped. invalid_argument "运算配置格式无效" when the value is not a JSON array
// of objects, "滤波与运算配置超过32条" when it holds more than 32 entries (both
// translated). Whether the engine accepts the definitions is its own check.
std::vector<MathChannelDefinition> parseStoredProcessing(const QByteArray& value);

// "mathChannels/" + SHA-256 of the ids of the channels whose calculated flag
// is clear (the instrument's "/voltage" companions carry it too and are left
// out), sorted by their bytes, each followed by a line feed.
QString mathChannelsSettingsKey(std::span<const ChannelDescriptor> engineChannels);

// The key earlier versions used: the same hash over the ids in channel order.
QString legacyMathChannelsSettingsKey(std::span<const ChannelDescriptor> engineChannels);

// The value stored for the channel set, from the key of earlier versions when
// the current key holds nothing; empty when neither holds anything.
QByteArray readStoredProcessing(const QSettings& settings, std::span<const ChannelDescriptor> engineChannels);

// Stores the definitions (filters first, as the engine receives them) under
// the channel set's key and removes the key of earlier versions when it is a
// different key. Does not sync.
void storeProcessing(QSettings& settings, std::span<const ChannelDescriptor> engineChannels,
                     std::span<const MathChannelDefinition> definitions);

// Forgets deleted calculated channels in every other channel set: from each
// "mathChannels" value except currentKey that is a JSON array, drops the
// entries without a "lowPass" object whose "id" is one of removedIds, and
// writes the array back only when something was dropped. Filter entries are
// never touched. Does not sync.
void removeDeletedCalculatedChannels(QSettings& settings, const QString& currentKey,
                                     const std::set<std::string>& removedIds);

} // namespace tovrin::desktop
