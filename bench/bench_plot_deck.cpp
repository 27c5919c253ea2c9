// Cost of one full repaint of the live plot deck: 1280 × 800 pixels at
// device pixel ratio 1 rendered offscreen into an image, 4 frames of two
// channels each, 1,600 envelope points per channel with gaps and stretches
// beyond the output range, against the sum of the repaints of its frames'
// waveforms on their own (each rendered into an image of its size). The two
// run alternately, several pairs in one process; the figure is the median
// (min, max) ratio of the deck to that sum, goal at most 1.2: what the deck
// adds around its waveforms (frames, headers, legends) stays small. For
// information also the feed (updateLive) plus the repaint.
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

constexpr int kChannels = 8;
constexpr int kFrames = 4;
constexpr int kPointsPerChannel = 1600;
constexpr int kGapEvery = 200;
constexpr double kWindowSeconds = 10.0;
constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr double kGoalRatio = 1.2;
constexpr int kPairs = 15;
constexpr int kRepaintsPerTurn = 4;

std::string channelId(int k) {
    return "AI" + std::to_string(k + 1);
}

std::vector<ChannelDescriptor> channels() {
    std::vector<ChannelDescriptor> list;
    for (int k = 0; k < kChannels; ++k) {
        ChannelDescriptor channel;
        channel.id = channelId(k);
        channel.name = channel.id;
        channel.sensor.unit = "kN";
        channel.scale.valid = true;
        channel.scale.outputRange = 0.9;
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
        status.id = channelId(k);
        status.interval = kWindowSeconds / kPointsPerChannel;
        status.lastTime = kWindowSeconds;
        for (int i = 0; i < kPointsPerChannel; ++i) {
            const double t = kWindowSeconds * i / (kPointsPerChannel - 1);
            const double centre = 0.92 * std::sin(2.0 * std::numbers::pi * (0.3 + 0.05 * k) * t + k);
            SeriesPoint point;
            point.time = t;
            point.value = i % 2 == 0 ? centre - 0.012 : centre + 0.012;
            point.gap = i > 0 && i % kGapEvery == 0 ? 1 : 0;
            point.overRange = std::abs(point.value) > 0.9 ? 1 : 0;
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
    QImage image{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
    std::vector<Waveform*> waveforms;
    std::vector<QImage> frameImages;

    FedDeck() {
        image.setDevicePixelRatio(1.0);
        deck.resize(kWidth, kHeight);
        std::vector<ChannelDescriptor> list = channels();
        std::vector<std::string> ids;
        for (const ChannelDescriptor& channel : list) {
            ids.push_back(channel.id);
        }
        deck.setPlotChannels(std::move(list), ids.front());
        std::vector<PlotFrameSpec> frames(kFrames);
        for (int f = 0; f < kFrames; ++f) {
            frames[static_cast<std::size_t>(f)].channels = {ids[2 * f], ids[2 * f + 1]};
        }
        deck.setLayout(std::move(frames), 1, std::nullopt);
        deck.show();
        QApplication::processEvents();
        deck.updateLive(latest);
        repaint();
        for (Waveform* waveform : deck.findChildren<Waveform*>()) {
            if (waveform->isVisible()) {
                waveforms.push_back(waveform);
                frameImages.emplace_back(waveform->size(), QImage::Format_ARGB32_Premultiplied);
            }
        }
    }
    void repaint() { deck.render(&image); }
    void repaintFrames() {
        for (std::size_t i = 0; i < waveforms.size(); ++i) {
            waveforms[i]->render(&frameImages[i]);
        }
    }
    void feedAndRepaint() {
        deck.updateLive(latest);
        repaint();
    }
};

double msPerTurn(const std::function<void()>& work) {
    return benchtiming::threadSeconds([&] {
               for (int i = 0; i < kRepaintsPerTurn; ++i) {
                   work();
               }
           }) *
           1e3 / kRepaintsPerTurn;
}

void BM_PlotDeckRepaint(benchmark::State& state) {
    FedDeck fed;
    for (auto _ : state) {
        fed.repaint();
        benchmark::DoNotOptimize(fed.image.constBits());
    }
}
BENCHMARK(BM_PlotDeckRepaint)->Unit(benchmark::kMillisecond);

void printFigures() {
    FedDeck fed;
    fed.repaint(); // warm caches and glyphs once
    fed.repaintFrames();
    std::vector<double> decks;
    std::vector<double> sums;
    std::vector<double> ratios;
    for (int pair = 0; pair < kPairs; ++pair) {
        double deck = 0.0;
        double frames = 0.0;
        if (pair % 2 == 0) {
            deck = msPerTurn([&] { fed.repaint(); });
            frames = msPerTurn([&] { fed.repaintFrames(); });
        } else {
            frames = msPerTurn([&] { fed.repaintFrames(); });
            deck = msPerTurn([&] { fed.repaint(); });
        }
        decks.push_back(deck);
        sums.push_back(frames);
        ratios.push_back(deck / frames);
    }
    const auto deck = benchtiming::spreadOf(decks);
    const auto sum = benchtiming::spreadOf(sums);
    const auto ratio = benchtiming::spreadOf(ratios);
    std::printf("plot deck full repaint (%dx%d, %zu frames of 2 channels x %d points), %d pairs:\n", kWidth, kHeight,
                fed.waveforms.size(), kPointsPerChannel, kPairs);
    std::printf("  deck: median %.3f ms (min %.3f, max %.3f)\n", deck.median, deck.minimum, deck.maximum);
    std::printf("  its frames' waveforms on their own, summed: median %.3f ms (min %.3f, max %.3f)\n", sum.median,
                sum.minimum, sum.maximum);
    benchtiming::printAgainstGoal("  deck / frames", ratio, ratios.size(), "<=", kGoalRatio,
                                  ratio.median <= kGoalRatio);
    std::vector<double> fedRepaints;
    for (int round = 0; round < 5; ++round) {
        fedRepaints.push_back(msPerTurn([&] { fed.feedAndRepaint(); }));
    }
    const auto fedRepaint = benchtiming::spreadOf(fedRepaints);
    std::printf("  updateLive plus repaint (information): median %.3f ms, min %.3f ms, max %.3f ms\n",
                fedRepaint.median, fedRepaint.minimum, fedRepaint.maximum);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printFigures();
    return 0;
}
