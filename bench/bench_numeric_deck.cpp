// Cost of one refresh of the two numeric decks the main window shows: the
// live and the replay deck with 8 cards each (a deck's maximum), together all
// twelve display types over 16 channels in the precision presentation, every
// card due (a forced refresh), the statistics providers returning fixed
// figures; one refresh is updateNumericValues of both decks plus rendering
// both offscreen into images. The goal is 2 ms; the median of the rounds is
// printed against it, and a steady refresh where no card is due for
// information.
#include "desktop/displays/numeric_deck.h"
#include "paired_timing.h"
#include "tests/support/manual_clock.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// Two decks of eight cards use each of the 16 channels once: the live deck shows channels 0 to 7,
// the replay deck 8 to 15. Changing one of these counts means checking the other.
constexpr int kChannels = 16;
constexpr int kCardsPerDeck = 8;
constexpr int kDeckWidth = 1280;
constexpr double kGoalMs = 2.0;
constexpr int kRounds = 11;
constexpr int kRefreshesPerRound = 10;

// Ids run from AI1 to AI16; the channel list, the snapshot and the card layouts must agree on
// them.
std::string channelId(int k) {
    return "AI" + std::to_string(k + 1);
}

std::vector<ChannelDescriptor> channels() {
    std::vector<ChannelDescriptor> list;
    for (int k = 0; k < kChannels; ++k) {
        ChannelDescriptor channel;
        channel.id = channelId(k);
        channel.name = "通道 " + channel.id;
        channel.sensor.unit = "kN";
        channel.scale.valid = true;
        list.push_back(channel);
    }
    return list;
}

// Fills the live figures and the window figures with fixed numbers, so repeated refreshes do the
// same work. The last value and raw code differ by channel: channel 0 shows -12.3456, channel 1
// -24.6912.
AcquisitionSnapshot snapshot() {
    AcquisitionSnapshot result;
    result.running = true;
    result.elapsedSeconds = 12.5;
    for (int k = 0; k < kChannels; ++k) {
        ChannelLiveStatus status;
        status.id = channelId(k);
        status.samples = 48000;
        status.lastValue = -12.3456 * (k + 1);
        status.lastRaw = 1234567 + k;
        status.lastTime = 3725.25;
        status.minimum = -100.0;
        status.maximum = 250.5;
        status.windowMinimum = -3.0;
        status.windowMaximum = 4.5;
        status.windowMean = 0.75;
        status.windowRms = 1.25;
        status.windowStdDev = 0.5;
        result.channels.push_back(status);
    }
    return result;
}

// Cards first..first+7: channel k, type k mod 12.
QJsonObject layoutFrom(int first) {
    // The first deck gets types 0 to 7 and the second, from k = 8, types 8 to 11 and then 0 to 3,
    // so together they cover all twelve. The argument may be at most 8, or the cards would name
    // channels that are not in the list.
    QJsonArray cards;
    for (int k = first; k < first + kCardsPerDeck; ++k) {
        cards.append(QJsonObject{{"channel", QString::fromStdString(channelId(k))},
                                 {"type", k % 12},
                                 {"intervalMs", 100},
                                 {"decimals", 3}});
    }
    return QJsonObject{{"version", 1}, {"cards", cards}};
}

// Ignores the channel and the window length, which keeps the cost of computing statistics out of
// the refresh figure.
WindowStatistics fixedStatistics(const std::string&, double) {
    WindowStatistics figures;
    figures.count = 4800;
    figures.minimum = -2.5;
    figures.maximum = 3.5;
    figures.mean = 0.5;
    figures.rms = 1.5;
    figures.standardDeviation = 0.25;
    return figures;
}

// Both decks with the data they show and the images they are painted into. Members are initialized
// in the order of declaration, so the clock must stay above the decks that receive it. A
// QApplication must exist before one is constructed, because the decks are widgets.
struct Decks {
    std::vector<ChannelDescriptor> list = channels();
    AcquisitionSnapshot latest = snapshot();
    // A clock that stands still: only a forced refresh makes cards due.
    std::shared_ptr<testsupport::ManualClock> clock = testsupport::makeManualClock();
    NumericDeck live{nullptr, false, clock};
    NumericDeck replay{nullptr, true, clock};
    QImage liveImage;
    QImage replayImage;

    Decks() {
        for (NumericDeck* deck : {&live, &replay}) {
            deck->setProperty("precisionTheme", true);
            deck->statisticsProvider = fixedStatistics;
            deck->resize(kDeckWidth, 400);
            // Hands over the channel list and the values before the layouts below name channels
            // from them.
            deck->updateNumericValues(latest, list, channelId(0), true);
        }
        live.numericLayoutFromJson(layoutFrom(0));
        replay.numericLayoutFromJson(layoutFrom(kCardsPerDeck));
        for (NumericDeck* deck : {&live, &replay}) {
            deck->show();
        }
        QApplication::processEvents();
        // The images take the decks' sizes only after the show events have been handled, so a size
        // changed by layout is already in effect. They are then reused, which keeps image
        // allocation out of the timing.
        liveImage = QImage(live.size(), QImage::Format_ARGB32_Premultiplied);
        replayImage = QImage(replay.size(), QImage::Format_ARGB32_Premultiplied);
        // One image pixel per widget pixel, so the painted area does not depend on a screen's
        // scaling.
        liveImage.setDevicePixelRatio(1.0);
        replayImage.setDevicePixelRatio(1.0);
        refresh(true);
        QApplication::processEvents();
    }
    void update(bool force) {
        live.updateNumericValues(latest, list, channelId(0), force);
        replay.updateNumericValues(latest, list, channelId(0), force);
    }
    // QWidget::render paints before it returns, so the timed loops need no event processing
    // between refreshes.
    void render() {
        live.render(&liveImage);
        replay.render(&replayImage);
    }
    // Updating comes first, so that the rendering paints the new values.
    void refresh(bool force) {
        update(force);
        render();
    }
};

void BM_NumericDecksForcedRefresh(benchmark::State& state) {
    Decks decks;
    for (auto _ : state) {
        decks.refresh(true);
        benchmark::DoNotOptimize(decks.liveImage.constBits());
    }
}
BENCHMARK(BM_NumericDecksForcedRefresh)->Unit(benchmark::kMillisecond);

// Mean milliseconds per call for each round, then the spread over the rounds: 0.015 s for ten
// calls is 1.5 ms.
template <typename Work> benchtiming::Spread roundsOf(Work&& work) {
    std::vector<double> ms;
    for (int round = 0; round < kRounds; ++round) {
        const double seconds = benchtiming::threadSeconds([&] {
            for (int i = 0; i < kRefreshesPerRound; ++i) {
                work();
            }
        });
        ms.push_back(seconds * 1e3 / kRefreshesPerRound);
    }
    return benchtiming::spreadOf(ms);
}

// All rounds use the same decks, so the later measurements start from cards that have already been
// filled and painted.
void printRounds() {
    Decks decks;
    decks.refresh(true); // warm caches and glyphs once
    const benchtiming::Spread forced = roundsOf([&] { decks.refresh(true); });
    std::printf("numeric decks forced refresh (2 decks x %d cards, 12 types, %d channels, update + render), %d rounds: "
                "median %.3f ms, min %.3f ms, max %.3f ms; %.2fx of the %.0f ms goal: %s\n",
                kCardsPerDeck, kChannels, kRounds, forced.median, forced.minimum, forced.maximum,
                forced.median / kGoalMs, kGoalMs, forced.median <= kGoalMs ? "met" : "MISSED");
    // The forced rounds have just refreshed the cards and the clock has not moved since. Both
    // decks are still rendered in full, so this is mostly the cost of painting unchanged cards.
    const benchtiming::Spread steady = roundsOf([&] { decks.refresh(false); });
    std::printf("steady refresh, no card due (information): median %.3f ms, min %.3f ms, max %.3f ms\n",
                steady.median, steady.minimum, steady.maximum);
    // Updates and renders are timed in rounds of their own, so their medians need not add up
    // exactly to the forced refresh.
    const benchtiming::Spread updates = roundsOf([&] { decks.update(true); });
    const benchtiming::Spread renders = roundsOf([&] { decks.render(); });
    std::printf("of which (information): forced updates median %.3f ms, renders median %.3f ms\n", updates.median,
                renders.median);
}

} // namespace

// The platform variable must be set before QApplication is constructed, which reads it to choose
// its plugin; offscreen needs no display. The printed rounds come before the benchmark library
// reads its arguments, so a benchmark filter does not suppress them.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    printRounds();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
