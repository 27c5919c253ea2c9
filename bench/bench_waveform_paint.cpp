// Cost of one live repaint of a Waveform: 1200 × 600 pixels rendered
// offscreen into an image, 8 curves of 1,600 envelope points each (a slow
// sine whose bucket minima and maxima alternate, a gap every 200 points,
// one hole, and stretches beyond the channels' limits), against its floor:
// plain QPainter drawing the same visible segments as aliased 1 px lines
// into the same image. The two run alternately, several pairs in one
// process; the figure is the median (min, max) ratio of the repaint to the
// floor, goal at most 2.
//
// For information: the same repaint with every curve drawn through QPainter
// (the way without the software raster), and how its picture differs from
// the raster's: the share of pixels that differ and the largest difference
// of a colour channel, in both themes.
#include "desktop/displays/theme.h"
#include "desktop/displays/waveform.h"
#include "paired_timing.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <vector>

namespace tovrin::desktop {

// Draws every curve through QPainter, as without the software raster.
struct WaveformPaintProbe {
    static void drawThroughPainter(Waveform& waveform, bool on) { waveform.curvesThroughPainter_ = on; }
};

} // namespace tovrin::desktop

using tovrin::SeriesPoint;
using tovrin::desktop::Waveform;
using tovrin::desktop::WaveformPaintProbe;
using tovrin::desktop::WaveformSeries;

namespace {

constexpr int kCurves = 8;
constexpr int kPointsPerCurve = 1600;
constexpr int kGapEvery = 200;
constexpr double kWindowSeconds = 10.0;
constexpr int kWidth = 1200;
constexpr int kHeight = 600;
constexpr int kPairs = 15;
constexpr int kRepaintsPerTurn = 8;
constexpr double kGoalRatio = 2.0;

// Envelope pairs of a slow sine with a ripple, so every second point is a
// bucket minimum and the next its maximum, as the engine hands them over;
// the peaks pass the limits.
std::vector<WaveformSeries> envelopeCurves() {
    std::vector<WaveformSeries> curves;
    for (int k = 0; k < kCurves; ++k) {
        WaveformSeries curve;
        curve.label = QStringLiteral("AI%1").arg(k + 1);
        curve.unit = QStringLiteral("kN");
        curve.color = QColor::fromHsv((k * 360) / kCurves, 200, 200);
        curve.channelId = curve.label.toStdString();
        curve.lowLimit = -0.9;
        curve.highLimit = 0.9;
        curve.hasLimits = true;
        curve.points.reserve(kPointsPerCurve);
        for (int i = 0; i < kPointsPerCurve; ++i) {
            const double t = kWindowSeconds * i / (kPointsPerCurve - 1);
            const double centre = 0.92 * std::sin(2.0 * std::numbers::pi * (0.3 + 0.05 * k) * t + k);
            const double ripple = 0.012;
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
    QImage image{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
    std::vector<QLineF> segments; // the visible segments, for the floor

    Frame() {
        waveform.resize(kWidth, kHeight);
        waveform.setSeries(envelopeCurves(), true, true, kWindowSeconds, kWindowSeconds, kWindowSeconds / 800);
        waveform.ensurePolished();
        repaint(); // lays out the plot and sets the value range
        collectSegments();
    }
    void repaint() { waveform.render(&image); }

    // The segments the curves draw: between neighbouring finite points
    // without a line break, mapped as the last paint mapped them.
    void collectSegments() {
        const QRectF plot = waveform.plotRect();
        const auto [from, to] = waveform.visibleTimeRange();
        const auto [low, high] = waveform.yRange();
        const auto map = [&](const SeriesPoint& p) {
            return QPointF(plot.x() + (p.time - from) / (to - from) * plot.width(),
                           plot.y() + plot.height() - (p.value - low) / (high - low) * plot.height());
        };
        for (const WaveformSeries& curve : envelopeCurves()) {
            for (std::size_t i = 1; i < curve.points.size(); ++i) {
                const SeriesPoint& a = curve.points[i - 1];
                const SeriesPoint& b = curve.points[i];
                if (std::isfinite(a.value) && std::isfinite(b.value) && b.gap == 0) {
                    segments.emplace_back(map(a), map(b));
                }
            }
        }
    }

    void drawFloor() {
        QPainter painter(&image);
        painter.setClipRect(waveform.plotRect());
        QPen pen(Qt::black, 1.0);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.drawLines(segments.data(), static_cast<int>(segments.size()));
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

void BM_WaveformRepaint(benchmark::State& state) {
    Frame frame;
    for (auto _ : state) {
        frame.repaint();
        benchmark::DoNotOptimize(frame.image.constBits());
    }
}
BENCHMARK(BM_WaveformRepaint)->Unit(benchmark::kMillisecond);

// The share of pixels that differ and the largest channel difference.
struct PictureDifference {
    double share = 0.0;
    int largest = 0;
};

PictureDifference differenceOf(const QImage& a, const QImage& b) {
    std::int64_t differing = 0;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                                    std::abs(qBlue(pa[x]) - qBlue(pb[x]))});
            differing += d > 0 ? 1 : 0;
            largest = std::max(largest, d);
        }
    }
    return {static_cast<double>(differing) / (static_cast<double>(a.width()) * a.height()), largest};
}

void printFigures() {
    Frame frame;
    frame.repaint(); // warm caches and glyphs once
    std::vector<double> repaints;
    std::vector<double> floors;
    std::vector<double> ratios;
    for (int pair = 0; pair < kPairs; ++pair) {
        double repaint = 0.0;
        double floor = 0.0;
        if (pair % 2 == 0) {
            repaint = msPerTurn([&] { frame.repaint(); });
            floor = msPerTurn([&] { frame.drawFloor(); });
        } else {
            floor = msPerTurn([&] { frame.drawFloor(); });
            repaint = msPerTurn([&] { frame.repaint(); });
        }
        repaints.push_back(repaint);
        floors.push_back(floor);
        ratios.push_back(repaint / floor);
    }
    const auto repaint = benchtiming::spreadOf(repaints);
    const auto floor = benchtiming::spreadOf(floors);
    const auto ratio = benchtiming::spreadOf(ratios);
    std::printf("waveform repaint (%dx%d, %d curves x %d points, %zu visible segments), %d pairs:\n", kWidth, kHeight,
                kCurves, kPointsPerCurve, frame.segments.size(), kPairs);
    std::printf("  repaint: median %.3f ms (min %.3f, max %.3f)\n", repaint.median, repaint.minimum, repaint.maximum);
    std::printf("  floor (the segments as aliased 1 px lines): median %.3f ms (min %.3f, max %.3f)\n", floor.median,
                floor.minimum, floor.maximum);
    benchtiming::printAgainstGoal("  repaint / floor", ratio, ratios.size(), "<=", kGoalRatio,
                                  ratio.median <= kGoalRatio);

    // For information: every curve through QPainter.
    Frame painted;
    WaveformPaintProbe::drawThroughPainter(painted.waveform, true);
    painted.repaint();
    std::vector<double> throughPainter;
    for (int round = 0; round < 5; ++round) {
        throughPainter.push_back(msPerTurn([&] { painted.repaint(); }) );
    }
    const auto old = benchtiming::spreadOf(throughPainter);
    std::printf("  for information, every curve through QPainter: median %.3f ms (min %.3f, max %.3f)\n", old.median,
                old.minimum, old.maximum);

    for (const auto theme : {tovrin::desktop::Theme::Light, tovrin::desktop::Theme::Dark}) {
        tovrin::desktop::setTheme(theme, false);
        Frame raster;
        Frame reference;
        WaveformPaintProbe::drawThroughPainter(reference.waveform, true);
        raster.repaint();
        reference.repaint();
        const PictureDifference difference = differenceOf(raster.image, reference.image);

        std::printf("  picture against QPainter's, %s theme: %.3f%% of the pixels differ, by at most %d of 255\n",
                    theme == tovrin::desktop::Theme::Light ? "light" : "dark", 100.0 * difference.share,
                    difference.largest);
    }
    tovrin::desktop::setTheme(tovrin::desktop::Theme::Light, false);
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
