/*
 * Supplies waveform tests with input curves, pixel checks on rendered images, expected text areas
 * and a record of emitted signals. Curves are built in layers: curvesEndingAt calls curve, which
 * takes points made by point. For images, pixelAt turns a time and value into a position, and
 * inkNear asks closestDistance about each candidate colour there. Both pixelAt and
 * paintedTextAreas work from the painted ranges instead of the visible ones, so they describe what
 * was drawn.
 */
#include "waveform_fixture.h"

#include <QSettings>
#include <QSlider>
#include <QStandardPaths>

#include <cmath>
#include <utility>

using tovrin::SeriesPoint;
using tovrin::desktop::Waveform;
using tovrin::desktop::WaveformSeries;

namespace fixture {

SeriesPoint point(double time, double value, std::uint8_t gap, std::uint8_t overRange) {
    SeriesPoint p;
    p.time = time;
    p.value = value;
    p.gap = gap;
    p.overRange = overRange;
    return p;
}

// The label doubles as the channel id, so curves with the same label also share an id.
WaveformSeries curve(const QString& label, std::vector<SeriesPoint> points, const QColor& colour) {
    WaveformSeries series;
    series.label = label;
    series.unit = QStringLiteral("kN");
    series.color = colour;
    series.points = std::move(points);
    series.channelId = label.toStdString();
    return series;
}

std::vector<WaveformSeries> curvesEndingAt(const std::vector<double>& lastTimes) {
    std::vector<WaveformSeries> curves;
    for (std::size_t i = 0; i < lastTimes.size(); ++i) {
        curves.push_back(curve(QStringLiteral("AI%1").arg(i + 1), {point(lastTimes[i], 0.0)}));
    }
    return curves;
}

// The paths are process-wide and affect only QSettings objects created afterwards, so call this
// first. The folder has to outlive their use, since QTemporaryDir by default deletes it on
// destruction.
void usePrivateSettings(const QTemporaryDir& folder) {
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
}

QPoint pixelAt(const Waveform& waveform, double t, double v) {
    const QRectF plot = waveform.plotRect();
    const auto [from, to] = waveform.paintedTimeRange();
    const auto [low, high] = waveform.paintedYRange();
    const double x = plot.x() + (t - from) / (to - from) * plot.width();
    // Pixel rows grow downwards while values grow upwards, so the offset is taken from the bottom
    // edge: low lands on the bottom and high on the top. An empty range would divide by zero.
    const double y = plot.y() + plot.height() - (v - low) / (high - low) * plot.height();
    // floor rounds towards the left and top even for negative positions, where a bare cast would
    // turn -0.5 into 0.
    return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

int closestDistance(const QImage& image, QPoint at, const QColor& colour) {
    // 765 is the largest possible sum of three channel differences. It is also the result when the
    // whole 3 by 3 neighbourhood lies outside the image.
    int best = 3 * 255;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (!image.rect().contains(p)) {
                continue;
            }
            const QColor pixel = image.pixelColor(p);
            best = std::min(best, std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                                      std::abs(pixel.blue() - colour.blue()));
        }
    }
    return best;
}

int inkNear(const QImage& image, QPoint at, const std::vector<QColor>& inks) {
    constexpr int kReach = 150;
    int best = -1;
    int bestDistance = kReach;
    for (std::size_t i = 0; i < inks.size(); ++i) {
        const int distance = closestDistance(image, at, inks[i]);
        // Distances of 150 or more match nothing and leave -1. On a tie the earlier ink wins: 200,
        // 40, 40 gives index 1.
        if (distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

std::vector<testsupport::TextArea> paintedTextAreas(const Waveform& waveform, bool waiting) {
    const QRect plot = waveform.plotRect().toRect();
    if (waiting) {
        return {{QStringLiteral("waiting text"), plot.adjusted(20, 12, -20, -12)}};
    }
    std::vector<testsupport::TextArea> areas;
    const int labelWidth = plot.x() - 12;
    for (int k = 0; k < 5; ++k) {
        // Multiplying before dividing keeps the integer steps even: a height of 202 gives 0, 50,
        // 101, 151, 202, top to bottom.
        const int y = plot.y() + plot.height() * k / 4;
        areas.push_back({QStringLiteral("value label %1").arg(k), QRect(0, y - 10, labelWidth + 4, 20)});
    }
    const int plotRight = plot.x() + plot.width();
    const int labelTop = plot.y() + plot.height() + 5;
    areas.push_back({QStringLiteral("end label (from)"), QRect(plot.x(), labelTop, 90, 20)});
    areas.push_back({QStringLiteral("end label (to)"), QRect(plotRight - 90, labelTop, 90, 20)});
    const auto [from, to] = waveform.paintedTimeRange();
    for (const double t : waveform.timeTicks()) {
        const double x = plot.x() + (t - from) / (to - from) * plot.width();
        // An end label takes 90 pixels and half a tick label 40, so ticks within 130 pixels of
        // either end are left out to avoid overlap.
        if (plot.x() + 130 < x && x < plot.x() + plot.width() - 130) {
            areas.push_back({QStringLiteral("tick label %1").arg(t), QRect(int(x) - 40, labelTop, 80, 20)});
        }
    }
    const auto* timeSlider = waveform.findChild<QSlider*>(QStringLiteral("waveformXStretch"));
    // The axis title is expected only while the time slider is hidden.
    if (timeSlider != nullptr && timeSlider->isHidden()) {
        areas.push_back({QStringLiteral("axis title"), QRect(plot.x(), waveform.height() - 26, plot.width(), 18)});
    }
    return areas;
}

// Passing this as the context drops the connections when the log is destroyed, so no lambda runs
// on a dead object. Signals emitted before construction are not recorded.
SignalLog::SignalLog(Waveform& waveform) {
    connect(&waveform, &Waveform::headerChanged, this, [this] { names.append(QStringLiteral("headerChanged")); });
    connect(&waveform, &Waveform::replaySelectionChanged, this,
            [this] { names.append(QStringLiteral("replaySelectionChanged")); });
    connect(&waveform, &Waveform::displaySecondsChanged, this, [this](double seconds) {
        names.append(QStringLiteral("displaySecondsChanged"));
        displaySeconds.push_back(seconds);
    });
    connect(&waveform, &Waveform::displayControlsChanged, this,
            [this] { names.append(QStringLiteral("displayControlsChanged")); });
}

} // namespace fixture
