// The Waveform's paint: background, value grid and labels, time ticks and
// labels, axis title, the curves (waveform_curves.cpp), then the crosshair,
// selection and replay cursor over them.
#include "desktop/displays/waveform.h"

#include "core/processor_features.h"
#include "core/translation.h"
#include "desktop/displays/plot_slack.h"
#include "desktop/displays/theme.h"
#include "desktop/displays/waveform_formats.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

namespace {

// Five labels, the outer two at the ends of the range, divide it into four equal steps.
constexpr int kValueLabels = 5;
constexpr int kMostTicks = 12;
const QColor kCursorColour(0xea, 0xb3, 0x08);

// The colours of one paint: the theme and the plot background's lightness.
struct PaintColours {
    QColor widgetBackground;
    QColor plotBackground;
    QColor grid;
    QColor axisText;
    QColor waitingText;
    // Mostly transparent, because the band is painted over the curves and they must stay readable.
    QColor selectionFill{90, 150, 210, 35};
    QColor selectionEdge;
    QColor toggleBorder;
    QColor toggleFill;
    QColor toggleText;
};

PaintColours paintColours(const QColor& plotBackground) {
    const bool dark = isDarkTheme();
    PaintColours c;
    // In the dark theme a white plot background counts as the default and is swapped for a dark
    // one; other colours are kept as set.
    const bool defaultDark = dark && plotBackground == QColor(Qt::white);
    c.widgetBackground = QColor(dark ? 0x191c22 : 0xffffff);
    c.plotBackground = defaultDark ? QColor(0x101216) : plotBackground;
    // Judged after the swap, so texts and lines suit the background really painted. The widget
    // background and axis texts lie outside the plot and follow the theme instead.
    const bool darkPlot = c.plotBackground.lightnessF() < 0.5;
    c.grid = defaultDark ? QColor(0x22262f) : darkPlot ? QColor(255, 255, 255, 60) : QColor(0xedf0f4);
    c.axisText = QColor(dark ? 0xa1a9b8 : 0x646c78);
    c.waitingText = darkPlot ? (defaultDark ? QColor(0xcbd5e1) : QColor(Qt::white)) : QColor(0x475569);
    c.selectionEdge = QColor(darkPlot ? 0xa7c7e6 : 0x576b83);
    c.toggleBorder = QColor(darkPlot ? 0xf59e0b : 0x2f61e8);
    c.toggleFill = QColor(darkPlot ? 0x2a2315 : 0xeaf0ff);
    c.toggleText = QColor(darkPlot ? 0xfbbf24 : 0x2f61e8);
    return c;
}

QPen dashedPen(const QColor& colour) {
    QPen pen(colour, 1.5, Qt::DashLine);
    return pen;
}

} // namespace

QDateTime Waveform::WallClockContext::at(double t) const {
    // Rounds to whole milliseconds: with an offset of 10, the time 12.3456 is 2346 ms after the
    // base.
    return base.addMSecs(std::llround((t - offset) * 1000.0));
}

// What the plot says while no curve has a value to draw.
QString Waveform::placeholderText() const {
    // The waiting message comes before the status message, and the general texts are used when
    // both are empty.
    if (!waitingMessage_.isEmpty()) {
        return waitingMessage_;
    }
    if (!statusMessage_.isEmpty()) {
        return statusMessage_;
    }
    return replayMode_ ? desktop::tr("该通道无有效记录数据") : desktop::tr("开始预览以查看波形");
}

std::vector<QString> Waveform::valueLabels() const {
    std::vector<QString> labels;
    for (int k = 0; k < kValueLabels; ++k) {
        // Runs from top to bottom: a range of -1 to 1 gives 1, 0.5, 0, -0.5 and -1.
        labels.push_back(formatValueLabel(yHigh_ - k * (yHigh_ - yLow_) / (kValueLabels - 1)));
    }
    return labels;
}

// The order of the first steps matters. The time window decides the automatic value range, that
// range the labels, their width the plot rectangle, and the mapping needs all of them. Moving one
// up would paint with values of the previous paint.
void Waveform::paintEvent(QPaintEvent* /*event*/) {
    const PaintColours colours = paintColours(plotBackground_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    clearUpperVectorHalves(); // after whatever was painted before this plot

    const auto [from, to] = visibleTimeRange();
    if (autoY_) {
        updateAutomaticYRange(from, to);
    }

    const std::vector<QString> labels = valueLabels();
    const int labelWidth = valueLabelWidth(QFontMetrics(painter.font()), labels);

    const bool withControls = hasData_ || replayMode_;
    const int w = width();
    const int h = height();
    // Width and height stay at least 1, so the mappings never divide by zero. With controls,
    // labels 50 wide and a widget of 800 by 400, the plot starts at x = 62 and measures 698 by
    // 334.
    plotRect_ = QRectF(labelWidth + 12, 12, std::max(w - labelWidth - (withControls ? 52 : 32), 1),
                       std::max(h - (withControls ? 66 : 52), 1));
    const QRectF plot = plotRect_;
    // Pointer and key handling map with these ranges, so a click fits the picture on screen even
    // if the window has moved on since.
    paintedTimeRange_ = {from, to};
    paintedYRange_ = {yLow_, yHigh_};

    // Without a value to draw, just the backgrounds and a message are painted. The hover timer is
    // still updated, as at the normal end.
    if (!anyFiniteValue()) {
        painter.fillRect(rect(), colours.widgetBackground);
        painter.fillRect(plot, colours.plotBackground);
        painter.setPen(colours.waitingText);
        painter.drawText(plot.adjusted(20, 12, -20, -12), Qt::AlignCenter | Qt::TextWordWrap, placeholderText());
        updateHoverTimer();
        return;
    }

    drawChrome(painter, ChromeDescription{size(), colours.widgetBackground, colours.plotBackground, colours.grid,
                                          colours.axisText, plot, labelWidth, labels});

    // Built anew in each full paint, so switching the wall clock off leaves nothing behind from
    // the paint before.
    paintedWallClock_ = WallClockContext{};
    if (wallClockAxis_ && wallClockOrigin_.isValid()) {
        paintedWallClock_.on = true;
        paintedWallClock_.base = wallClockOrigin_.toLocalTime();
        paintedWallClock_.offset = replayTimeOffset_;
        // A window that spans midnight needs the date in its labels, or the times would seem to
        // run backwards.
        paintedWallClock_.crossesDay = paintedWallClock_.at(from).date() != paintedWallClock_.at(to).date();
    }

    const PlotMapping mapping{plot, from, to, yLow_, yHigh_};
    const double titleTop = withControls ? h - 26 : h - 20;
    drawTimeAxis(painter, mapping, titleTop);

    painter.save();
    // Curves and marks may reach beyond the plot; the clip cuts them there until the restore
    // below.
    painter.setClipRect(plot);
    clearUpperVectorHalves(); // after the grid and the axis texts
    beginCurves(painter, plot);
    for (const WaveformSeries& curve : series_) {
        drawSeries(painter, curve, mapping);
    }
    finishCurves(painter);
    // Drawn after finishCurves(), so that the marks lie on top of the curves.
    drawMarks(painter, mapping);
    painter.restore();
    updateHoverTimer();
}

void Waveform::drawTimeAxis(QPainter& painter, const PlotMapping& mapping, double titleTop) {
    const QRectF& plot = mapping.plot;
    const bool wallClock = paintedWallClock_.on;
    // Wall-clock texts are longer, so their boxes and the margin at the ends are wider.
    const double half = wallClock ? 60 : 40;
    const double endWidth = wallClock ? 130 : 90;
    const double margin = wallClock ? 150 : 130;
    const double labelTop = plot.bottom() + 5;
    const QColor axisText = paintColours(plotBackground_).axisText;
    const QColor grid = paintColours(plotBackground_).grid;

    for (const double t : timeTicks()) {
        const double x = mapping.x(t);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        // Ticks near the ends keep their line but get no label, since the window's own start and
        // end times stand there. For elapsed time, the end box of 90 and half a tick label of 40
        // make up the margin of 130.
        if (plot.x() + margin < x && x < plot.x() + plot.width() - margin) {
            painter.setPen(axisText);
            painter.drawText(QRectF(x - half, labelTop, 2 * half, 20), Qt::AlignCenter, formatTimeTick(t));
        }
    }
    painter.setPen(axisText);
    // The start label is left out when the plot is too narrow for both: two boxes of 90 need 180
    // pixels, two of 130 need 260. The end label is drawn at any width.
    if (plot.width() > (wallClock ? 270 : 190)) {
        painter.drawText(QRectF(plot.x(), labelTop, endWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         formatTimeTick(mapping.from));
    }
    painter.drawText(QRectF(plot.right() - endWidth, labelTop, endWidth, 20), Qt::AlignRight | Qt::AlignVCenter,
                     formatTimeTick(mapping.to));

    // Emptied first, because the title is drawn only while the time slider is hidden. An empty
    // rectangle contains no point, so no click can hit a toggle that is not shown.
    axisToggleRect_ = QRectF();
    if (timeSlider_->isHidden()) {
        drawAxisTitle(painter, titleTop);
    }
}

// The time axis title; in replay with a wall-clock origin it is also the
// switch between elapsed and wall-clock time.
void Waveform::drawAxisTitle(QPainter& painter, double titleTop) {
    const PaintColours colours = paintColours(plotBackground_);
    const QRectF& plot = plotRect_;
    const double span = paintedTimeRange_.second - paintedTimeRange_.first;
    QString title;
    if (paintedWallClock_.on) {
        title = desktop::tr("实际时间");
    } else if ((replayMode_ || frozen()) && span < 1.0) {
        title = desktop::tr("时间 / s");
    } else {
        title = desktop::tr("时间 / min:s");
    }
    if (!(replayMode_ && wallClockOrigin_.isValid())) {
        painter.setPen(colours.axisText);
        painter.drawText(QRectF(plot.x(), titleTop, plot.width(), 18), Qt::AlignCenter, title);
        return;
    }
    title += QStringLiteral(" ⇄");
    // Measured with the arrow included, plus 9 pixels of space on either side.
    const double toggleWidth = QFontMetrics(painter.font()).horizontalAdvance(title) + 18;
    // Kept for the press and hover code, which test the pointer against it.
    axisToggleRect_ = QRectF(plot.x() + plot.width() / 2 - toggleWidth / 2, titleTop - 1, toggleWidth, 20);
    if (axisToggleHovered_) {
        painter.setPen(QPen(colours.toggleBorder, 1));
        painter.setBrush(colours.toggleFill);
        painter.drawRoundedRect(axisToggleRect_, 4, 4);
        painter.setBrush(Qt::NoBrush);
    }
    painter.setPen(axisToggleHovered_ ? colours.toggleText : colours.axisText);
    painter.drawText(axisToggleRect_, Qt::AlignCenter, title);
}

// The hover crosshair, the selection band and the replay cursor.
void Waveform::drawMarks(QPainter& painter, const PlotMapping& mapping) {
    const QRectF& plot = mapping.plot;
    if (hoverReadout_ && !replayMode_ && hoverReadout_->time >= mapping.from && hoverReadout_->time <= mapping.to) {
        const QPointF point = mapping.map(hoverReadout_->time, hoverReadout_->value);
        if (withPointSlack(plot).contains(point)) {
            // A point within the slack may lie slightly outside the plot. It is moved onto the
            // edge, so that the clip does not hide its lines.
            const QPointF clamped(std::clamp(point.x(), plot.left(), plot.right()),
                                  std::clamp(point.y(), plot.top(), plot.bottom()));
            drawCrosshair(painter, plot, clamped);
        }
    }
    if ((replayMode_ || frozen()) && replaySelection_) {
        const PaintColours colours = paintColours(plotBackground_);
        // Ends outside the window map to places beyond the plot, and the clip then shows the part
        // of the band that is in view.
        const double x1 = mapping.x(replaySelection_->first);
        const double x2 = mapping.x(replaySelection_->second);
        painter.fillRect(QRectF(x1, plot.y(), x2 - x1, plot.height()), colours.selectionFill);
        painter.setPen(dashedPen(colours.selectionEdge));
        painter.drawLine(QPointF(x1, plot.top()), QPointF(x1, plot.bottom()));
        painter.drawLine(QPointF(x2, plot.top()), QPointF(x2, plot.bottom()));
        painter.drawText(QRectF(x1 + 3, plot.y() + 3, 24, 18), QStringLiteral("I"));
        painter.drawText(QRectF(x2 + 3, plot.y() + 3, 24, 18), QStringLiteral("II"));
    }
    if (replayCursor_) {
        const double x = mapping.x(*replayCursor_);
        painter.setPen(dashedPen(kCursorColour));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
}

void Waveform::drawCrosshair(QPainter& painter, const QRectF& rect, const QPointF& point) {
    // Pen and brush are restored afterwards, so the marks drawn next do not inherit the filled
    // brush.
    painter.save();
    painter.setPen(dashedPen(kCursorColour));
    painter.drawLine(QPointF(point.x(), rect.top()), QPointF(point.x(), rect.bottom()));
    painter.drawLine(QPointF(rect.left(), point.y()), QPointF(rect.right(), point.y()));
    painter.setPen(QPen(kCursorColour, 1.5));
    painter.setBrush(isDarkTheme() ? QColor(0x191c22) : QColor(Qt::white));
    painter.drawEllipse(point, 3.0, 3.0);
    painter.restore();
}

std::vector<double> Waveform::timeTicks() const {
    // Reads the painted window, so paintEvent() must have stored it before the ticks are asked
    // for.
    const auto [from, to] = paintedTimeRange_;
    const double step = timeTickStep(to - from);
    std::vector<double> ticks;
    if (step <= 0.0) {
        return ticks;
    }
    // Replay labels count from the offset, so the ticks do too and fall on round labels.
    const double origin = replayMode_ ? replayTimeOffset_ : 0.0;
    // A hair of tolerance, so a tick that lands on an edge after rounding is
    // kept. The step is at least a fifth of the span, so a window holds at most
    // six ticks; the cap only guards times too large to step through.
    const double tolerance = step * 1e-9;
    // The index of the first tick in the window: from 3.2 with step 2 and origin 0, ceil(1.6) = 2
    // gives a tick at 4. With origin 0.5, ceil(1.35) = 2 gives 4.5, which replay labels as 4.
    const double first = std::ceil((from - origin) / step - 1e-9);
    for (int i = 0; i < kMostTicks; ++i) {
        // Computed from the index instead of adding up steps, so rounding errors do not
        // accumulate.
        const double tick = origin + (first + i) * step;
        if (tick > to + tolerance) {
            break;
        }
        ticks.push_back(tick);
    }
    return ticks;
}

QString Waveform::formatTimeTick(double t) const {
    const double span = paintedTimeRange_.second - paintedTimeRange_.first;
    if (paintedWallClock_.on) {
        // From a span of 5 s on, ticks are at least one second apart and whole seconds tell them
        // apart; below that they need milliseconds.
        QString format = span < 5.0 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss");
        if (paintedWallClock_.crossesDay) {
            format.prepend(QStringLiteral("MM-dd "));
        }
        return paintedWallClock_.at(t).toString(format);
    }
    if (replayMode_) {
        t = std::max(t - replayTimeOffset_, 0.0);
    }
    if ((replayMode_ || frozen()) && span < 1.0) {
        // Shorter windows get more decimals, enough to tell neighbouring ticks apart. A span of
        // 0.5 gives k = 1 and 3 decimals, 0.05 gives k = 2 and 4, and from k = 4 on it stays at 6.
        const double k = std::ceil(-std::log10(span));
        const int decimals = k < 0 ? 2 : k < 4 ? static_cast<int>(k) + 2 : 6;
        return QString::number(t, 'f', decimals);
    }
    return formatMinutesSeconds(t);
}

} // namespace tovrin::desktop
