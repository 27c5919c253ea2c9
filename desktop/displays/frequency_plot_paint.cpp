// The spectrum plot's paint: linear axes from 0 to the shown maximum
// frequency and from 0 to a little above the largest amplitude, the grid with
// its labels, one polyline through every bin, and the cursor's crosshair.
#include "desktop/displays/frequency_plot.h"

#include "core/translation.h"
#include "desktop/displays/frequency_peak.h"
#include "desktop/displays/theme.h"
#include "desktop/displays/waveform.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>

namespace tovrin::desktop {

namespace {

constexpr int kMinimumWidth = 100;
constexpr int kMinimumHeight = 55;
constexpr int kPlotTop = 8;
constexpr int kBelowPlot = 49;     // frequency labels and the axis title
constexpr int kRightOfPlot = 25;   // room for the last frequency label's right half
constexpr int kFrequencyLabelWidth = 58;
constexpr int kLabelHeight = 18;
constexpr double kHeadroom = 1.1;

// A grid step and the smallest plot height, in font heights, at which its
// value line and label are drawn; the frequency lines are always drawn.
struct GridStep {
    double fraction;
    int fontHeightsNeeded;
};
constexpr std::array<GridStep, 5> kGridSteps{{{0.0, 1}, {0.25, 4}, {0.5, 2}, {0.75, 4}, {1.0, 0}}};

QString frequencyText(double hz) {
    return QString::number(hz, 'g', 5);
}

QString amplitudeText(double value) {
    return QString::number(value, 'f', 3);
}

} // namespace

void SpectrumPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    plotRect_ = QRectF();
    const bool dark = isDarkTheme();
    const QColor textColour(dark ? 0xa1a9b8 : 0x5c6b80);
    painter.setPen(textColour);

    const int w = width();
    const int h = height();
    // A spectrum without bins or shown range has nothing to scale the axes by.
    const bool plottable = spectrum_ && !spectrum_->amplitudes.empty() && spectrum_->binWidthHz > 0.0 &&
                           maxFrequencyHz_ > 0.0;
    if (!plottable || w < kMinimumWidth || h < kMinimumHeight) {
        painter.drawText(rect(), Qt::AlignCenter, message_);
        return;
    }

    const std::vector<double>& amplitudes = spectrum_->amplitudes;
    const std::size_t last = lastPaintedBin(*spectrum_, maxFrequencyHz_);
    const double largest = *std::max_element(amplitudes.begin(), amplitudes.begin() + static_cast<long>(last) + 1);
    const double top = largest > 0.0 ? kHeadroom * largest : 1.0;

    const QFontMetrics metrics(font());
    widestValueLabel_ = std::max(widestValueLabel_, metrics.horizontalAdvance(amplitudeText(top)));
    const int left = std::min(w / 2, widestValueLabel_ + 6);
    const QRectF plot(left, kPlotTop, std::max(w - left, 26) - kRightOfPlot, h - kBelowPlot);
    plotRect_ = plot;

    QColor grid(0xe7edf4);
    if (dark) {
        painter.fillRect(plot, QColor(0x101216));
        grid = QColor(0x22262f);
    }

    const int fontHeight = metrics.height();
    for (const GridStep& step : kGridSteps) {
        const double x = plot.left() + step.fraction * plot.width();
        painter.setPen(grid);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(textColour);
        painter.drawText(QRectF(x - kFrequencyLabelWidth / 2.0, plot.bottom() + 4, kFrequencyLabelWidth, kLabelHeight),
                         Qt::AlignCenter, frequencyText(step.fraction * maxFrequencyHz_));
        if (plot.height() < step.fontHeightsNeeded * fontHeight) {
            continue;
        }
        const double y = plot.bottom() - step.fraction * plot.height();
        painter.setPen(grid);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(textColour);
        painter.drawText(QRectF(0, y - kLabelHeight / 2.0, left - 4, kLabelHeight), Qt::AlignRight | Qt::AlignVCenter,
                         amplitudeText(top * step.fraction));
    }
    painter.drawText(QRectF(plot.left(), plot.bottom() + 22, plot.width(), kLabelHeight), Qt::AlignCenter,
                     desktop::tr("频率（Hz）"));

    const auto pointOf = [&](std::size_t bin) {
        const double x = plot.left() + static_cast<double>(bin) * spectrum_->binWidthHz / maxFrequencyHz_ * plot.width();
        return QPointF(x, plot.bottom() - amplitudes[bin] / top * plot.height());
    };
    QPolygonF curve;
    curve.reserve(static_cast<qsizetype>(last) + 1);
    for (std::size_t i = 0; i <= last; ++i) {
        curve.append(pointOf(i));
    }
    painter.save();
    painter.setClipRect(plot.adjusted(-1, -1, 1, 1));
    painter.setPen(QPen(colour_, 1.5));
    painter.drawPolyline(curve);
    painter.restore();

    if (cursorBin_ && *cursorBin_ <= last) {
        Waveform::drawCrosshair(painter, plot, pointOf(*cursorBin_));
    }
}

} // namespace tovrin::desktop
