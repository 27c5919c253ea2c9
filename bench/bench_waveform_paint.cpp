// Cost of one live repaint of a Waveform frame: 800 × 300 pixels rendered
// offscreen into an image, 16 curves of 1,600 envelope points each
// (alternating minimum and maximum, a gap every 200 points, one hole, and
// stretches beyond the channel's limits). The plot deck repaints 8 frames in
// 8 ms, so one frame has 1 ms; each round prints its time against that.
#include "desktop/displays/waveform.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <vector>

using tovrin::SeriesPoint;
using tovrin::desktop::Waveform;
using tovrin::desktop::WaveformSeries;

namespace {

constexpr int kCurves = 16;
constexpr int kPointsPerCurve = 1600;
constexpr int kGapEvery = 200;
constexpr double kWindowSeconds = 10.0;
constexpr double kFrameBudgetMs = 1.0;
constexpr int kRounds = 11;
constexpr int kRepaintsPerRound = 40;

// Envelope pairs of a slow sine with a ripple, so every second point is a
// bucket minimum and the next its maximum, as the engine hands them over.
std::vector<WaveformSeries> envelopeCurves() {
    std::vector<WaveformSeries> curves;
    for (int k = 0; k < kCurves; ++k) {
        WaveformSeries curve;
        curve.label = QStringLiteral("AI%1").arg(k + 1);
        curve.unit = QStringLiteral("kN");
        curve.color = QColor::fromHsv((k * 360) / kCurves, 200, 200);
        curve.channelId = curve.label.toStdString();
        curve.lowLimit = -1.0;
        curve.highLimit = 1.0;
        curve.hasLimits = true;
        curve.points.reserve(kPointsPerCurve);
        for (int i = 0; i < kPointsPerCurve; ++i) {
            const double t = kWindowSeconds * i / (kPointsPerCurve - 1);
            // The maxima pass the limit at +1 near each positive peak (about a
            // tenth of a cycle) and the minima the limit at -1 near each trough.
            const double centre = 0.92 * std::sin(2.0 * std::numbers::pi * (0.3 + 0.05 * k) * t + k);
            const double ripple = 0.1;
            SeriesPoint point;
            point.time = t;
            point.value = i % 2 == 0 ? centre - ripple : centre + ripple;
            point.gap = i > 0 && i % kGapEvery == 0 ? 1 : 0;
            point.overRange = point.value < curve.lowLimit || point.value > curve.highLimit ? 1 : 0;
            curve.points.push_back(point);
        }
        curve.points[kPointsPerCurve / 2 + 17].value = std::numeric_limits<double>::quiet_NaN();
        curves.push_back(std::move(curve));
    }
    return curves;
}

struct Frame {
    Waveform waveform;
    QImage image{800, 300, QImage::Format_ARGB32_Premultiplied};

    Frame() {
        waveform.resize(800, 300);
        waveform.setSeries(envelopeCurves(), true, true, kWindowSeconds, kWindowSeconds, kWindowSeconds / 800);
        waveform.ensurePolished();
    }
    void repaint() { waveform.render(&image); }
};

void BM_WaveformRepaint(benchmark::State& state) {
    Frame frame;
    for (auto _ : state) {
        frame.repaint();
        benchmark::DoNotOptimize(frame.image.constBits());
    }
}

BENCHMARK(BM_WaveformRepaint)->Unit(benchmark::kMillisecond);

// Rounds of repaints, each timed on its own; median, fastest and slowest.
void printRounds() {
    Frame frame;
    frame.repaint(); // warm caches and glyphs once
    std::vector<double> msPerRepaint;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kRepaintsPerRound; ++i) {
            frame.repaint();
        }
        msPerRepaint.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6 / kRepaintsPerRound);
    }
    std::sort(msPerRepaint.begin(), msPerRepaint.end());
    const double median = msPerRepaint[msPerRepaint.size() / 2];
    std::printf("waveform repaint (800x300, %d curves x %d points), %d rounds: median %.3f ms, min %.3f ms, "
                "max %.3f ms per repaint; %.2f of the %.0f ms frame budget\n",
                kCurves, kPointsPerCurve, kRounds, median, msPerRepaint.front(), msPerRepaint.back(),
                median / kFrameBudgetMs, kFrameBudgetMs);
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
