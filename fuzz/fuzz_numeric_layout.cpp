// A numeric layout comes from the settings store (or a recording): any text
// must be refused or read into 1 to 8 cards within their ranges, naming only
// offered channels, that write and read back unchanged.
#include "fuzz/fuzz_require.h"
#include "desktop/displays/numeric_layout_json.h"

#include <QByteArray>
#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

using fuzzcheck::require;

// Reads arbitrary text as a numeric layout against three fixed channels and one hidden id, and
// checks the cards that come out. Refused text ends the run early. Accepted cards are tested
// against their limits, then written as compact JSON, parsed again with the same channels and
// compared card by card in order.
std::vector<ChannelDescriptor> offeredChannels() {
    std::vector<ChannelDescriptor> channels(3);
    channels[0].id = "AI1";
    channels[1].id = "AI2";
    channels[2].id = "calc";
    channels[2].calculated = true;
    return channels;
}

// Lists the fields that must survive storage; a stored field added to the card is compared only
// once it is added here.
bool sameStoredFields(const NumericCard& a, const NumericCard& b) {
    return a.channel == b.channel && a.type == b.type && a.intervalMs == b.intervalMs && a.decimals == b.decimals &&
           a.width == b.width && a.height == b.height;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<ChannelDescriptor> channels = offeredChannels();
    static const std::vector<std::string> hidden = {"AI1/voltage"};
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    // Text that is not JSON, or whose top level is not an object, arrives here as an empty object.
    const auto cards = numericCardsFromJson(QJsonDocument::fromJson(text).object(), channels, hidden);
    if (!cards) {
        return 0;
    }
    require(!cards->empty() && cards->size() <= std::size_t(kMaximumNumericCards));
    for (const NumericCard& card : *cards) {
        require(card.type >= 0 && card.type < kNumericDisplayTypeCount);
        require(card.intervalMs >= kMinimumIntervalMs && card.intervalMs <= kMaximumIntervalMs);
        require(card.decimals >= 0 && card.decimals <= kMaximumDecimals);
        require(card.width >= kMinimumCardWidth && card.width <= kMaximumCardWidth);
        require(card.height >= kMinimumCardHeight && card.height <= kMaximumCardHeight);
        // An empty channel is allowed. The hidden AI1/voltage is left out of the list, so a card
        // naming it fails.
        require(card.channel.isEmpty() || card.channel == "AI1" || card.channel == "AI2" || card.channel == "calc");
    }
    const QByteArray stored = QJsonDocument(numericCardsToJson(*cards)).toJson(QJsonDocument::Compact);
    const auto again = numericCardsFromJson(QJsonDocument::fromJson(stored).object(), channels, hidden);
    // Equal sizes are required first because the loop below indexes both lists with one counter.
    require(again && again->size() == cards->size());
    for (std::size_t i = 0; i < cards->size(); ++i) {
        require(sameStoredFields((*cards)[i], (*again)[i]));
    }
    return 0;
}
