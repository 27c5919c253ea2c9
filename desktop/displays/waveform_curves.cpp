// One curve's drawing: lines between finite points (open at gaps and holes),
// split at the limit crossings into normal and over-range parts, dots where
// a curve has no line, and a two-pass aliased line once a curve's drawn
// length grows long. The antialiased parts go through the software raster
// (curve_raster.h) whenever the painter maps the plot onto whole device
// pixels, and are put onto the plot strip by strip.
#include "desktop/displays/waveform.h"

#include "desktop/displays/over_range.h"
#include "desktop/displays/series_search.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

namespace {

// Above this many device pixels of line, a curve is drawn as two aliased
// lines instead of an antialiased one.
constexpr double kAntialiasedLengthLimit = 12000.0;
constexpr double kCurveWidth = 1.5;     // cosmetic: device pixels
constexpr double kDotWidth = 3.0;       // the dot of a curve without lines
constexpr double kOverRangeWidth = 2.5; // over-range lines and dots

// The summed length of the pieces. Pixel lengths stay far from overflow,
// so the plain root is enough (and much cheaper than hypot).
double lengthOf(const std::vector<QLineF>& pieces) {
    double length = 0.0;
    for (const QLineF& piece : pieces) {
        const double dx = piece.x2() - piece.x1();
        const double dy = piece.y2() - piece.y1();
        length += std::sqrt(dx * dx + dy * dy);
    }
    return length;
}

} // namespace

void Waveform::CurveBuffers::clear() {
    normalSegments.clear();
    overSegments.clear();
    normalPoints.clear();
    overPoints.clear();
    shifted.clear();
}

void Waveform::beginCurves(QPainter& painter, const QRectF& plot) {
    const QTransform transform = painter.deviceTransform();
    const double scale = transform.m11();
    const QRectF area = transform.mapRect(plot);
    const auto whole = [](double x) { return std::abs(x - std::round(x)) < 1e-6; };
    rasterCurves_ = !curvesThroughPainter_ && transform.type() <= QTransform::TxScale && scale > 0.0 && transform.m22() == scale &&
                    whole(area.left()) && whole(area.top()) && whole(area.right()) && whole(area.bottom()) &&
                    area.width() >= 1.0 && area.height() >= 1.0 && area.width() <= CurveRaster::kLargestSide &&
                    area.height() <= CurveRaster::kLargestSide && area.width() * area.height() < 1e8;
    if (rasterCurves_) {
        curveRaster_.begin(area.toRect(), scale, QPointF(transform.dx(), transform.dy()));
    }
}

// Puts what the curves drew onto the plot.
void Waveform::finishCurves(QPainter& painter) {
    if (rasterCurves_ && !curveRaster_.empty()) {
        curveRaster_.finish(painter);
    }
}

// Appends P→Q cut to the plot's horizontal extent; vertical clipping is the
// painter's. (This and the split below run for every segment of every curve:
// they are built into the walk over the points, not called.)
[[gnu::always_inline]] inline void Waveform::appendPiece(QPointF p, QPointF q, bool overRange) {
    const double left = plotRect_.left();
    const double right = plotRect_.right();
    if (q.x() < left || p.x() > right) {
        return;
    }
    // Only a piece that reaches past an edge is cut; one inside keeps its exact ends.
    if (q.x() > p.x() && (p.x() < left || q.x() > right)) {
        const QPointF d = q - p;
        const QPointF clippedQ = p + d * std::min((right - p.x()) / d.x(), 1.0);
        const QPointF clippedP = p + d * std::max((left - p.x()) / d.x(), 0.0);
        p = clippedP;
        q = clippedQ;
    }
    (overRange ? curveBuffers_.overSegments : curveBuffers_.normalSegments).emplace_back(p, q);
}

// Splits the segment A→B at the limit crossings into normal and over-range
// pieces. A piece runs in the over-range colour only where the value is
// really outside the valid band.
[[gnu::always_inline]] inline void Waveform::clipSegment(QPointF a, double va, bool fa, QPointF b, double vb, bool fb,
                           const CurveLimits& limits) {
    const auto crossing = [&](double limit) {
        return a + (b - a) * std::clamp((limit - va) / (vb - va), 0.0, 1.0);
    };
    if (fa == fb) {
        if (!fa || va == vb || !limits.hasLimits) {
            appendPiece(a, b, fa);
        } else if ((va < limits.low && vb > limits.high) || (vb < limits.low && va > limits.high)) {
            // Across the whole band: in at the limit it meets first, out at the other.
            const bool rising = va < vb;
            const QPointF in = crossing(rising ? limits.low : limits.high);
            const QPointF out = crossing(rising ? limits.high : limits.low);
            appendPiece(a, in, true);
            appendPiece(in, out, false);
            appendPiece(out, b, true);
        } else {
            appendPiece(a, b, true);
        }
        return;
    }
    if (va != vb && limits.hasLimits) {
        const double flagged = fa ? va : vb;
        if (flagged > limits.high || flagged < limits.low) {
            const QPointF at = crossing(flagged > limits.high ? limits.high : limits.low);
            appendPiece(a, at, fa);
            appendPiece(at, b, fb);
            return;
        }
    }
    appendPiece(a, b, false);
}

void Waveform::drawSeries(QPainter& painter, const WaveformSeries& curve, const PlotMapping& mapping) {
    CurveBuffers& buffers = curveBuffers_;
    buffers.clear();
    const CurveLimits limits{curve.lowLimit, curve.highLimit, curve.hasLimits};
    const auto& points = curve.points;

    bool havePrevious = false;
    QPointF previousPixel;
    double previousValue = 0.0;
    bool previousOver = false;
    // A curve's normal points show only while it has no line at all.
    bool lineless = true;
    for (std::size_t i = windowWalkStart(points, mapping.from); i < points.size(); ++i) {
        const SeriesPoint& point = points[i];
        if (!std::isfinite(point.value)) {
            havePrevious = false; // a hole: the next point starts a new line
            continue;
        }
        const QPointF pixel = mapping.map(point.time, point.value);
        const bool over = point.overRange == 1;
        if (havePrevious && point.gap == 0) {
            clipSegment(previousPixel, previousValue, previousOver, pixel, point.value, over, limits);
        }
        if (point.time >= mapping.from && point.time <= mapping.to) {
            if (over) {
                buffers.overPoints.push_back(pixel);
            } else if (lineless) {
                buffers.normalPoints.push_back(pixel);
            }
        }
        lineless = lineless && buffers.normalSegments.empty() && buffers.overSegments.empty();
        havePrevious = true;
        previousPixel = pixel;
        previousValue = point.value;
        previousOver = over;
        // Every later segment starts right of the plot and would be dropped.
        if (point.time > mapping.to) {
            break;
        }
    }

    // Pen widths in device pixels: the curve's pen is cosmetic, the others
    // scale with the device.
    const double deviceScale = std::abs(painter.deviceTransform().m11());
    const QRgb curveColour = curve.color.rgba();
    const QRgb overColour = QColor(QLatin1String(overRangeColor)).rgba();
    const bool antialiased = painter.renderHints().testFlag(QPainter::Antialiasing);
    if (!buffers.normalSegments.empty()) {
        const double devicePixelRatio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
        const double length = lengthOf(buffers.normalSegments) + lengthOf(buffers.overSegments);
        if (length * devicePixelRatio <= kAntialiasedLengthLimit) {
            if (rasterCurves_) {
                curveRaster_.strokes(buffers.normalSegments.data(), buffers.normalSegments.size(), kCurveWidth,
                                     curveColour);
            } else {
                QPen pen(curve.color, kCurveWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                pen.setCosmetic(true);
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.setPen(pen);
                painter.drawLines(buffers.normalSegments.data(), static_cast<int>(buffers.normalSegments.size()));
            }
        } else {
            // What the layer holds goes first, so that this curve lies over it.
            finishCurves(painter);
            // Two aliased 1 px passes, the second one device pixel across the
            // line, look like the wide line at a fraction of the cost.
            QPen pen(curve.color, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
            pen.setCosmetic(true);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(pen);
            painter.drawLines(buffers.normalSegments.data(), static_cast<int>(buffers.normalSegments.size()));
            const double onePixel = 1.0 / std::max(std::abs(painter.deviceTransform().m11()), 1e-6);
            buffers.shifted.reserve(buffers.normalSegments.size());
            for (const QLineF& segment : buffers.normalSegments) {
                const bool steep = std::abs(segment.dy()) > std::abs(segment.dx());
                buffers.shifted.push_back(segment.translated(steep ? onePixel : 0.0, steep ? 0.0 : onePixel));
            }
            painter.drawLines(buffers.shifted.data(), static_cast<int>(buffers.shifted.size()));
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (buffers.normalSegments.empty() && buffers.overSegments.empty() && !buffers.normalPoints.empty()) {
        if (rasterCurves_) {
            curveRaster_.dots(buffers.normalPoints.data(), buffers.normalPoints.size(), kDotWidth * deviceScale,
                              curveColour);
        } else {
            painter.setPen(QPen(curve.color, kDotWidth, Qt::SolidLine, Qt::RoundCap));
            painter.drawPoints(buffers.normalPoints.data(), static_cast<int>(buffers.normalPoints.size()));
        }
    }
    if (!buffers.overSegments.empty() || !buffers.overPoints.empty()) {
        if (rasterCurves_) {
            curveRaster_.strokes(buffers.overSegments.data(), buffers.overSegments.size(), kOverRangeWidth * deviceScale,
                                 overColour);
            curveRaster_.dots(buffers.overPoints.data(), buffers.overPoints.size(), kOverRangeWidth * deviceScale,
                              overColour);
        } else {
            painter.setPen(QPen(QColor(QLatin1String(overRangeColor)), kOverRangeWidth, Qt::SolidLine, Qt::RoundCap,
                                Qt::RoundJoin));
            if (!buffers.overSegments.empty()) {
                painter.drawLines(buffers.overSegments.data(), static_cast<int>(buffers.overSegments.size()));
            }
            if (!buffers.overPoints.empty()) {
                painter.drawPoints(buffers.overPoints.data(), static_cast<int>(buffers.overPoints.size()));
            }
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

} // namespace tovrin::desktop
