#pragma once

// The physical-quantity catalogue: what a channel measures (force, pressure,
// acceleration, ...), independent of the sensor's unit. It decides the label
// shown for a channel and can replace the sensor's unit by the quantity's
// default unit.

#include "core/channel_descriptor.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovrin::desktop {

// One row of the catalogue.
struct QuantityCategory {
    std::string_view key;        // stored in settings and recordings
    const char* label = nullptr; // simplified-Chinese source text; shown through tr
    std::string_view units;      // accepted symbols as "|a|b|c|"; empty when none are stored
    std::string_view defaultUnit;
};

// The category key of a user-defined quantity with its own label.
inline constexpr std::string_view kCustomQuantity = "custom";

// The 27 categories, in catalogue order.
std::span<const QuantityCategory> quantityCategories();

// The key of the first category that accepts the unit symbol; empty when the
// symbol is empty, contains "|" or belongs to no category.
std::string quantityCategoryForUnit(std::string_view unitSymbol);

// Whether the text is a catalogue key ("custom" is not).
bool isQuantityCategory(std::string_view key);

// The label of the quantity the channel's unit implies (translated), or empty.
QString quantityLabelFromUnit(const ChannelDescriptor& channel);

// The unit symbol to show instead of the sensor's unit, or empty when the
// sensor's unit stays.
std::string defaultQuantityUnit(const ChannelDescriptor& channel);

// The unit code of the channel's displayed unit, 255 when none.
std::uint8_t channelUnitCode(const ChannelDescriptor& channel);

// The unit code of the channel's displayed unit, falling back to the voltage
// nameplate's unit and then to the input kind's default.
std::uint8_t channelUnitCodeOrDefault(const ChannelDescriptor& channel);

// The channel's quantity label (translated), custom labels included.
QString quantityLabel(const ChannelDescriptor& channel);

// {"category": ..., "label": ... (custom only), "useDefaultUnit": false (only when false)}.
QJsonObject physicalQuantityToJson(const PhysicalQuantity& quantity);

// The quantity of a JSON object, or none when the category is unknown or a
// custom label is empty, longer than 64 characters or not printable.
std::optional<PhysicalQuantity> physicalQuantityFromJson(const QJsonObject& object);

} // namespace tovrin::desktop
