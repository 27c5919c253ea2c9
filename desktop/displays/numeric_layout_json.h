#pragma once

// The stored form of a numeric deck's cards, free of widgets: the layout JSON
// (written and read all or nothing) and the settings key of a channel list.

#include "core/channel_descriptor.h"
#include "core/channel_table.h"
#include "desktop/displays/numeric_card.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::desktop {

// {"version": 1, "cards": [...]} with each card's channel, type, interval,
// decimals and size; any number of cards.
QJsonObject numericCardsToJson(const std::vector<NumericCard>& cards);

// The cards a layout describes, checked against the channels a deck offers
// (channels) and those it never shows (hiddenIds): a card of a hidden channel
// is dropped; anything out of range, an unknown channel, more than the
// deck's maximum or no card left rejects the whole layout.
std::optional<std::vector<NumericCard>> numericCardsFromJson(const QJsonObject& json, const ChannelTable& channels,
                                                             const std::vector<std::string>& hiddenIds);

// "numericLayouts/" + lower-case hex SHA-256 of every id of the list, in list
// order, each followed by a line feed (device-calculated channels included).
QString numericLayoutSettingsKey(const std::vector<ChannelDescriptor>& channelList);

} // namespace tovrin::desktop
