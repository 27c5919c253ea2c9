// Cost of one full repaint of the live plot deck: 1280 × 1200 pixels at
// device pixel ratio 1 rendered offscreen into an image, 8 frames in two
// columns, each showing the same 16 channels (the deck's limit) with 1,600
// envelope points per channel, gaps and stretches beyond the output range.
// The goal is a quarter of the 33 ms refresh, 8 ms; each round's time is
// printed against it, and the feed (updateLive) plus repaint for information.
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/waveform.h"
#include "paired_timing.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

constexpr int kChannels = 16;
constexpr int kFrames = 8;
constexpr int kPointsPerChannel = 1600;
constexpr int kGapEvery = 200;
constexpr double kWindowSeconds = 10.0;
constexpr double kGoalMs = 8.0;
constexpr int kRounds = 11;
constexpr int kRepaintsPerRound = 5;

std::vector<ChannelDescriptor> channels() {
    std::vector<ChannelDescriptor> list;
    for (int k = 0; k < kChannels; ++k) {
        ChannelDescriptor channel;
        channel.id = "AI" + std::to_string(k + 1);
        channel.name = channel.id;
        channel.sensor.unit = "kN";
        channel.scale.valid = true;
        channel.scale.outputRange = 1.0;
        list.push_back(channel);
    }
    return list;
}

// Envelope pairs of a slow sine with a ripple whose peaks pass the output
// range, as the engine hands a 10 s window over.
AcquisitionSnapshot snapshot() {
    AcquisitionSnapshot result;
    result.elapsedSeconds = kWindowSeconds;
    result.running = true;
    for (int k = 0; k < kChannels; ++k) {
        ChannelLiveStatus status;
        status.id = "AI" + std::to_string(k + 1);
        status.interval = kWindowSeconds / kPointsPerChannel;
        status.lastTime = kWindowSeconds;
        for (int i = 0; i < kPointsPerChannel; ++i) {
            const double t = kWindowSeconds * i / (kPointsPerChannel - 1);
            const double centre = 0.92 * std::sin(2.0 * std::numbers::pi * (0.3 + 0.05 * k) * t + k);
            SeriesPoint point;
            point.time = t;
            point.value = i % 2 == 0 ? centre - 0.1 : centre + 0.1;
            point.gap = i > 0 && i % kGapEvery == 0 ? 1 : 0;
            point.overRange = std::abs(point.value) > 1.0 ? 1 : 0;
            status.points.push_back(point);
        }
        status.points[kPointsPerChannel / 2 + 17].value = std::numeric_limits<double>::quiet_NaN();
        result.channels.push_back(std::move(status));
    }
    return result;
}

struct FedDeck {
    Waveform* primary = new Waveform;
    PlotDeck deck{primary, nullptr, false};
    AcquisitionSnapshot latest = snapshot();
    QImage image{1280, 1200, QImage::Format_ARGB32_Premultiplied};

    FedDeck() {
        image.setDevicePixelRatio(1.0);
        deck.resize(1280, 1200);
        std::vector<ChannelDescriptor> list = channels();
        std::vector<std::string> ids;
        for (const ChannelDescriptor& channel : list) {
            ids.push_back(channel.id);
        }
        deck.setPlotChannels(std::move(list), ids.front());
        std::vector<PlotFrameSpec> frames(kFrames);
        for (PlotFrameSpec& frame : frames) {
            frame.channels = ids;
        }
        deck.setLayout(std::move(frames), 1, std::nullopt);
        deck.show();
        QApplication::processEvents();
        deck.updateLive(latest);
    }
    void repaint() { deck.render(&image); }
    void feedAndRepaint() {
        deck.updateLive(latest);
        repaint();
    }
};

void BM_PlotDeckRepaint(benchmark::State& state) {
    FedDeck fed;
    for (auto _ : state) {
        fed.repaint();
        benchmark::DoNotOptimize(fed.image.constBits());
    }
}
BENCHMARK(BM_PlotDeckRepaint)->Unit(benchmark::kMillisecond);

template <typename Work> benchtiming::Spread roundsOf(Work&& work) {
    std::vector<double> ms;
    for (int round = 0; round < kRounds; ++round) {
        const double seconds = benchtiming::threadSeconds([&] {
            for (int i = 0; i < kRepaintsPerRound; ++i) {
                work();
            }
        });
        ms.push_back(seconds * 1e3 / kRepaintsPerRound);
    }
    return benchtiming::spreadOf(ms);
}

void printRounds() {
    FedDeck fed;
    fed.repaint(); // warm caches and glyphs once
    const benchtiming::Spread repaint = roundsOf([&] { fed.repaint(); });
    std::printf(
        "plot deck full repaint (1280x1200, %d frames x %d channels x %d points), %d rounds: median %.3f ms, "
        "min %.3f ms, max %.3f ms; %.2fx of the %.0f ms goal: %s\n",
        kFrames, kChannels, kPointsPerChannel, kRounds, repaint.median, repaint.minimum, repaint.maximum,
        repaint.median / kGoalMs, kGoalMs, repaint.median <= kGoalMs ? "met" : "MISSED");
    const benchtiming::Spread fedRepaint = roundsOf([&] { fed.feedAndRepaint(); });
    std::printf("updateLive plus repaint (information): median %.3f ms, min %.3f ms, max %.3f ms\n",
                fedRepaint.median, fedRepaint.minimum, fedRepaint.maximum);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRounds();
    return 0;
}
