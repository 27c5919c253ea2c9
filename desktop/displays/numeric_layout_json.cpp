// The numeric layout JSON and its settings key.
#include "desktop/displays/numeric_layout_json.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <algorithm>

namespace tovrin::desktop {

namespace {

// Converts cards to a versioned JSON object and back, and names the settings entry for a channel
// list. Reading checks the version and count first, then each card's ranges, then its channel, and
// returns either the cards left after hidden channels are dropped or nothing, so a caller can keep
// its present cards on failure. The key depends on the channel ids and their order alone, so
// reordering the list selects another layout.
bool within(int value, int low, int high) {
    return value >= low && value <= high;
}

} // namespace

QJsonObject numericCardsToJson(const std::vector<NumericCard>& cards) {
    QJsonArray array;
    for (const NumericCard& card : cards) {
        array.append(QJsonObject{{"channel", card.channel},
                                 {"type", int(card.type)},
                                 {"intervalMs", card.intervalMs},
                                 {"decimals", card.decimals},
                                 {"width", card.width},
                                 {"height", card.height}});
    }
    return QJsonObject{{"version", 1}, {"cards", array}};
}

std::optional<std::vector<NumericCard>> numericCardsFromJson(const QJsonObject& json, const ChannelTable& channels,
                                                             const std::vector<std::string>& hiddenIds) {
    const QJsonArray entries = json.value("cards").toArray();
    // A missing version reads as 0 and a missing cards entry as an empty array, so both end here.
    if (json.value("version").toInt(0) != 1 || entries.isEmpty() || entries.size() > kMaximumNumericCards) {
        return std::nullopt;
    }
    std::vector<NumericCard> kept;
    for (const QJsonValue& entry : entries) {
        const QJsonObject object = entry.toObject();
        NumericCard card;
        card.channel = object.value("channel").toString();
        // An absent or non-integer type or decimals becomes -1, which the range check refuses,
        // whereas an absent size falls back to the default card size.
        const int type = object.value("type").toInt(-1);
        card.intervalMs = object.value("intervalMs").toInt(0);
        card.decimals = object.value("decimals").toInt(-1);
        card.width = object.value("width").toInt(kDefaultCardWidth);
        card.height = object.value("height").toInt(kDefaultCardHeight);
        // Ranges first: a card out of range rejects the layout even when its
        // channel would be skipped.
        if (!within(type, 0, kNumericDisplayTypeCount - 1) ||
            !within(card.intervalMs, kMinimumIntervalMs, kMaximumIntervalMs) ||
            !within(card.decimals, 0, kMaximumDecimals) ||
            !within(card.width, kMinimumCardWidth, kMaximumCardWidth) ||
            !within(card.height, kMinimumCardHeight, kMaximumCardHeight)) {
            return std::nullopt;
        }
        card.type = static_cast<NumericDisplayType>(type);
        const std::string id = card.channel.toStdString();
        // Hidden ids are looked up before the channel table, so such a card is dropped rather than
        // rejecting the layout when the table lacks its channel.
        if (std::find(hiddenIds.begin(), hiddenIds.end(), id) != hiddenIds.end()) {
            continue;
        }
        // An empty id means the card follows the current selection, so it needs no entry in the
        // table.
        if (!id.empty() && !channels.contains(id)) {
            return std::nullopt;
        }
        kept.push_back(std::move(card));
    }
    if (kept.empty()) {
        return std::nullopt;
    }
    return kept;
}

QString numericLayoutSettingsKey(const std::vector<ChannelDescriptor>& channelList) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const ChannelDescriptor& channel : channelList) {
        hash.addData(QByteArrayView(channel.id.data(), qsizetype(channel.id.size())));
        // Without the separator, the ids ab and c would hash the same bytes as a and bc, and two
        // lists would share one layout.
        hash.addData(QByteArrayView("\n", 1));
    }
    return QStringLiteral("numericLayouts/") + QString::fromLatin1(hash.result().toHex());
}

} // namespace tovrin::desktop
