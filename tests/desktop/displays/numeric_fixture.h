#pragma once

// Builders for the numeric deck tests: hand-made channel descriptors and
// snapshots, a deck on a hand-driven clock, and a statistics provider that
// records its calls and returns what the test sets.

#include "core/channel_descriptor.h"
#include "core/series_point.h"
#include "desktop/displays/numeric_deck.h"
#include "engine/acquisition_snapshot.h"
#include "tests/support/manual_clock.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace numericfixture {

tovrin::ChannelDescriptor bridge(const std::string& id, const std::string& name = "");
tovrin::ChannelDescriptor iepe(const std::string& id);
tovrin::ChannelDescriptor calculated(const std::string& id);
tovrin::ChannelDescriptor deviceVoltage(const std::string& bridgeId);
tovrin::ChannelDescriptor unscaled(const std::string& id);

// bridge "AI1", IEPE "AI2", calculated "calc", device voltage "AI1/voltage".
std::vector<tovrin::ChannelDescriptor> mixedChannels();

tovrin::ChannelLiveStatus status(const std::string& id, double lastValue, std::uint64_t samples = 100);

tovrin::AcquisitionSnapshot snapshotOf(std::vector<tovrin::ChannelLiveStatus> statuses, bool running = true);

struct ProviderCall {
    std::string id;
    double seconds = 0.0;
};

// Deletes what a rebuild retired, as the event loop would.
void flushDeferredDeletes();

// A deck on a manual clock with a recording provider installed.
struct DeckRig {
    std::shared_ptr<testsupport::ManualClock> clock = testsupport::makeManualClock();
    std::unique_ptr<tovrin::desktop::NumericDeck> deck;
    std::vector<ProviderCall> calls;
    std::map<std::string, tovrin::WindowStatistics> statistics; // by channel; missing: count 100, zeros

    explicit DeckRig(bool replay = false, bool precision = false, int width = 900);

    void advanceMs(int ms) { clock->advance(std::chrono::milliseconds(ms)); }
    void update(const tovrin::AcquisitionSnapshot& snapshot, const std::vector<tovrin::ChannelDescriptor>& channels,
                const std::string& selection, bool force = false) {
        deck->updateNumericValues(snapshot, channels, selection, force);
        flushDeferredDeletes();
    }
    // Shows the channels once (the live deck then takes their layout key)
    // and applies layout; false when the deck rejects it.
    bool load(const QJsonObject& layout, const std::vector<tovrin::ChannelDescriptor>& channels);
    QLabel* label(const QString& name) const { return deck->findChild<QLabel*>(name); }
    QString caption(std::size_t card) const;
    QString value(std::size_t card) const;
    QString sign(std::size_t card) const;
};


// A card of the layout JSON with the given fields over the defaults.
QJsonObject cardJson(const QString& channel = QString(), int type = 0, int intervalMs = 100, int decimals = 3);
QJsonObject layoutJson(const QJsonArray& cards);

} // namespace numericfixture
