/*
 * Builds channel descriptors, snapshots and layout JSON for numeric deck tests, and drives a deck
 * through DeckRig. The descriptors all start from bridge() and override what differs, so a change
 * there reaches every kind. DeckRig answers the deck's statistics requests from a map and logs
 * each one, and flushes deferred deletes after steps that may replace cards.
 */
#include "numeric_fixture.h"

#include "desktop/displays/numeric_card_widgets.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

using namespace tovrin;

namespace numericfixture {

ChannelDescriptor bridge(const std::string& id, const std::string& name) {
    ChannelDescriptor channel;
    channel.id = id;
    // An empty name becomes a label made from the id, so bridge("AI1") is called "桥路 AI1".
    channel.name = name.empty() ? "桥路 " + id : name;
    channel.input = InputKind::bridge;
    channel.sensor.unit = "kN";
    channel.sensor.bridgeSettings = BridgeSettings{3, 2.0, 10.0, true};
    channel.scale.valid = true;
    channel.simulated = false;
    return channel;
}

ChannelDescriptor iepe(const std::string& id) {
    ChannelDescriptor channel = bridge(id, "IEPE " + id);
    channel.input = InputKind::iepe;
    channel.sensor.unit = "g";
    channel.simulated = true;
    return channel;
}

// Only the unit and the calculated flag differ from a bridge; the input kind stays bridge.
ChannelDescriptor calculated(const std::string& id) {
    ChannelDescriptor channel = bridge(id, "计算 " + id);
    channel.sensor.unit = "MPa";
    channel.calculated = true;
    return channel;
}

// The id is the bridge's own id plus the suffix, which is what ties the voltage to its bridge. It
// sets deviceCalculated and leaves calculated alone.
ChannelDescriptor deviceVoltage(const std::string& bridgeId) {
    ChannelDescriptor channel = bridge(bridgeId + kVoltageChannelSuffix, "电压");
    channel.sensor.unit = "V";
    channel.deviceCalculated = true;
    return channel;
}

// The unit stays "kN" while the scale is invalid, so a test can tell whether the unit is held
// back.
ChannelDescriptor unscaled(const std::string& id) {
    ChannelDescriptor channel = bridge(id, "未标定 " + id);
    channel.scale.valid = false;
    return channel;
}

std::vector<ChannelDescriptor> mixedChannels() {
    return {bridge("AI1"), deviceVoltage("AI1"), iepe("AI2"), calculated("calc")};
}

ChannelLiveStatus status(const std::string& id, double lastValue, std::uint64_t samples) {
    ChannelLiveStatus result;
    result.id = id;
    result.samples = samples;
    result.lastValue = lastValue;
    result.lastRaw = lastValue;
    return result;
}

AcquisitionSnapshot snapshotOf(std::vector<ChannelLiveStatus> statuses, bool running) {
    AcquisitionSnapshot snapshot;
    snapshot.running = running;
    snapshot.elapsedSeconds = 1.0;
    snapshot.channels = std::move(statuses);
    return snapshot;
}

DeckRig::DeckRig(bool replay, bool precision, int width) {
    deck = std::make_unique<desktop::NumericDeck>(nullptr, replay, clock);
    if (precision) {
        // The property has to be set before the cards are reset, so that the default cards are
        // built again with it in place. The flush then removes widgets left waiting for deletion.
        deck->setProperty("precisionTheme", true);
        deck->resetToDefaultCards();
        flushDeferredDeletes();
    }
    deck->resize(width, 400);
    // The lambda holds this, so the rig must stay at one address while the deck can call it. The
    // map is searched on each call, so a test may set figures after construction; an id without an
    // entry gets a count of 100.
    deck->statisticsProvider = [this](const std::string& id, double seconds) {
        calls.push_back({id, seconds});
        const auto found = statistics.find(id);
        if (found != statistics.end()) {
            return found->second;
        }
        WindowStatistics figures;
        figures.count = 100;
        return figures;
    };
}

bool DeckRig::load(const QJsonObject& layout, const std::vector<ChannelDescriptor>& channels) {
    // The channels go in before the layout, with no statuses and no selection. The flush runs
    // whether or not the layout is accepted.
    deck->updateNumericValues(snapshotOf({}), channels, "", false);
    const bool accepted = deck->numericLayoutFromJson(layout);
    flushDeferredDeletes();
    return accepted;
}

void flushDeferredDeletes() {
    // The null receiver means every object, and the type limits delivery to deleteLater()
    // requests; other posted events stay queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString DeckRig::caption(std::size_t card) const {
    // Reads the caption's fullText, not the text the label currently displays. An index past the
    // last card throws from at().
    return deck->cards().at(card).caption->fullText;
}

QString DeckRig::value(std::size_t card) const {
    return deck->cards().at(card).valueLabel->text();
}

QString DeckRig::sign(std::size_t card) const {
    return deck->cards().at(card).signLabel->text();
}

QJsonObject cardJson(const QString& channel, int type, int intervalMs, int decimals) {
    return QJsonObject{{"channel", channel}, {"type", type}, {"intervalMs", intervalMs}, {"decimals", decimals}};
}

QJsonObject layoutJson(const QJsonArray& cards) {
    return QJsonObject{{"version", 1}, {"cards", cards}};
}

} // namespace numericfixture
