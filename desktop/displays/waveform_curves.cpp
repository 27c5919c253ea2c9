// One curve's drawing: lines between finite points (open at gaps and holes),
// split at the limit crossings into normal and over-range parts, dots where
// a curve has no line, and a two-pass aliased line once a curve's drawn
// length grows long. The antialiased parts go through the software raster
// (curve_raster.h) whenever the painter maps the plot onto whole device
// pixels, and are put onto the plot strip by strip.
#include "desktop/displays/waveform.h"

#include "desktop/displays/over_range.h"
#include "desktop/displays/series_search.h"
#include "desktop/displays/waveform_curve_length.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#define TOVRIN_CURVE_MAPPING_LANES 1
#include <emmintrin.h>
#endif

namespace tovrin::desktop {

namespace {

// Above this many device pixels of line, a curve is drawn as two aliased
// lines instead of an antialiased one.
constexpr double kAntialiasedLengthLimit = 12000.0;
constexpr double kCurveWidth = 1.5;     // cosmetic: device pixels
constexpr double kDotWidth = 3.0;       // the dot of a curve without lines
constexpr double kOverRangeWidth = 2.5; // over-range lines and dots

#ifdef TOVRIN_CURVE_MAPPING_LANES
// A curve's points mapped to pixels with both coordinates side by side in
// one pair of lanes (every x86-64 has them): the operations of
// Waveform::PlotMapping::map in its order, so each coordinate has the bits
// that mapping gives, at half the divisions.
//   x = left + (t - from) / (to - from) * width
//   y = (top + height) - (v - low) / (high - low) * height, the subtraction
//       as the sum with the product of -height (the same bits)
class CurvePointMapping {
public:
    CurvePointMapping(const QRectF& plot, double from, double to, double low, double high)
        : origin_(_mm_set_pd(low, from)), span_(_mm_set_pd(high - low, to - from)),
          scale_(_mm_set_pd(-plot.height(), plot.width())), offset_(_mm_set_pd(plot.y() + plot.height(), plot.x())) {}
    QPointF map(const SeriesPoint& point) const {
        const __m128d at = _mm_set_pd(point.value, point.time);
        const __m128d pixel = _mm_add_pd(offset_, _mm_mul_pd(_mm_div_pd(_mm_sub_pd(at, origin_), span_), scale_));
        return {_mm_cvtsd_f64(pixel), _mm_cvtsd_f64(_mm_unpackhi_pd(pixel, pixel))};
    }

private:
    __m128d origin_;
    __m128d span_;
    __m128d scale_;
    __m128d offset_;
};
#endif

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
[[gnu::always_inline]] inline void Waveform::appendPiece(QPointF p, QPointF q, bool overRange,
                                                            CurveLengths& lengths) {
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
    if (overRange) {
        curveBuffers_.overSegments.emplace_back(p, q);
        lengths.over += curvelength::bound(p, q);
    } else {
        curveBuffers_.normalSegments.emplace_back(p, q);
        lengths.normal += curvelength::bound(p, q);
    }
}

// Splits the segment A→B at the limit crossings into normal and over-range
// pieces. A piece runs in the over-range colour only where the value is
// really outside the valid band.
[[gnu::always_inline]] inline void Waveform::clipSegment(QPointF a, double va, bool fa, QPointF b, double vb, bool fb,
                           const CurveLimits& limits, CurveLengths& lengths) {
    const auto crossing = [&](double limit) {
        return a + (b - a) * std::clamp((limit - va) / (vb - va), 0.0, 1.0);
    };
    if (fa == fb) {
        if (!fa || va == vb || !limits.hasLimits) {
            appendPiece(a, b, fa, lengths);
        } else if ((va < limits.low && vb > limits.high) || (vb < limits.low && va > limits.high)) {
            // Across the whole band: in at the limit it meets first, out at the other.
            const bool rising = va < vb;
            const QPointF in = crossing(rising ? limits.low : limits.high);
            const QPointF out = crossing(rising ? limits.high : limits.low);
            appendPiece(a, in, true, lengths);
            appendPiece(in, out, false, lengths);
            appendPiece(out, b, true, lengths);
        } else {
            appendPiece(a, b, true, lengths);
        }
        return;
    }
    if (va != vb && limits.hasLimits) {
        const double flagged = fa ? va : vb;
        if (flagged > limits.high || flagged < limits.low) {
            const QPointF at = crossing(flagged > limits.high ? limits.high : limits.low);
            appendPiece(a, at, fa, lengths);
            appendPiece(at, b, fb, lengths);
            return;
        }
    }
    appendPiece(a, b, false, lengths);
}

void Waveform::drawSeries(QPainter& painter, const WaveformSeries& curve, const PlotMapping& mapping) {
    CurveBuffers& buffers = curveBuffers_;
    buffers.clear();
    const CurveLimits limits{curve.lowLimit, curve.highLimit, curve.hasLimits};
    const auto& points = curve.points;
#ifdef TOVRIN_CURVE_MAPPING_LANES
    const CurvePointMapping lanes(mapping.plot, mapping.from, mapping.to, mapping.low, mapping.high);
    const auto pixelOf = [&lanes](const SeriesPoint& point) { return lanes.map(point); };
#else
    const auto pixelOf = [&mapping](const SeriesPoint& point) { return mapping.map(point.time, point.value); };
#endif

    CurveLengths lengths;
    bool havePrevious = false;
    QPointF previousPixel;
    double previousValue = 0.0;
    bool previousOver = false;
    // A curve's normal points show only while it has no line at all.
    bool lineless = true;
    // (held in locals, which the stores into the buffers cannot alias)
    const SeriesPoint* const walked = points.data();
    const std::size_t count = points.size();
    const double from = mapping.from;
    const double to = mapping.to;
    for (std::size_t i = windowWalkStart(points, from); i < count; ++i) {
        const SeriesPoint& point = walked[i];
        if (!std::isfinite(point.value)) {
            havePrevious = false; // a hole: the next point starts a new line
            continue;
        }
        const QPointF pixel = pixelOf(point);
        const bool over = point.overRange == 1;
        if (havePrevious && point.gap == 0) {
            clipSegment(previousPixel, previousValue, previousOver, pixel, point.value, over, limits, lengths);
        }
        if (point.time >= from && point.time <= to) {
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
        if (point.time > to) {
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
        const auto length = [&buffers] {
            return curvelength::lengthOf(buffers.normalSegments) + curvelength::lengthOf(buffers.overSegments);
        };
        if (curvelength::within(lengths.normal + lengths.over, devicePixelRatio, kAntialiasedLengthLimit, length)) {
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
