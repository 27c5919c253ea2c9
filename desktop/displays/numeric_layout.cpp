// A numeric deck's layout: its JSON form, applying one, and the layouts the
// live deck keeps per channel set in the settings.
#include "desktop/displays/numeric_deck.h"

#include "desktop/displays/numeric_layout_json.h"

#include <QJsonDocument>
#include <QSettings>

namespace tovrin::desktop {

namespace {

// Moves the deck's cards between memory, JSON and the application settings. loadLayoutFor derives
// a key from the channel list and replaces the cards with the layout stored under it, or with the
// default cards if that is refused. saveNumericLayout writes under the same layoutKey_ and does
// nothing while it is empty, so a channel list has to be loaded before saving has an effect.
QSettings applicationSettings() {
    return QSettings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement"));
}

} // namespace

QJsonObject NumericDeck::numericLayoutToJson() const {
    return numericCardsToJson(cards_);
}

bool NumericDeck::numericLayoutFromJson(const QJsonObject& json) {
    std::optional<std::vector<NumericCard>> cards = numericCardsFromJson(json, channels_, hiddenChannelIds_);
    if (!cards) {
        return false;
    }
    cards_ = std::move(*cards);
    rebuild();
    return true;
}

void NumericDeck::saveNumericLayout() const {
    if (layoutKey_.isEmpty()) {
        return;
    }
    QSettings settings = applicationSettings();
    settings.setValue(layoutKey_, QJsonDocument(numericLayoutToJson()).toJson(QJsonDocument::Compact));
}

void NumericDeck::loadLayoutFor(const std::vector<ChannelDescriptor>& channelList) {
    const QString key = numericLayoutSettingsKey(channelList);
    if (key == layoutKey_) {
        return;
    }
    layoutKey_ = key;
    const QByteArray stored = applicationSettings().value(key).toByteArray();
    // An absent entry or malformed JSON parses to an empty object, whose version reads as 0, so it
    // is refused just like a bad layout.
    if (!numericLayoutFromJson(QJsonDocument::fromJson(stored).object())) {
        resetToDefaultCards();
    }
}

} // namespace tovrin::desktop
