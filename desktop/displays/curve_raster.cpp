#include "desktop/displays/curve_raster.h"

#include "desktop/displays/curve_raster_distances.h"
#include "desktop/displays/curve_raster_lanes.h"
#include "desktop/displays/curve_raster_wide_blend.h"
#include "desktop/displays/whole_pixel_picture.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegion>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace tovrin::desktop {

namespace {

// Source-over of a premultiplied colour at each pixel's coverage onto the
// pixels of one row over the columns [from, to] (pixels and coverage both
// indexed by column), only those within [clipLeft, clipRight]; the
// coverage is cleared. Four pixels at a time, skipping those that nothing
// covers. Past `to` the coverage is 0, which leaves a pixel as it is, and
// the coverage has room for a last group; a group the clip cuts goes pixel
// by pixel.
void blendRow(std::uint32_t* pixels, std::uint8_t* line, int from, int to, int clipLeft, int clipRight,
              std::uint32_t source) {
    for (int column = from; column <= to; column += 4) {
        std::uint32_t covered = 0;
        std::memcpy(&covered, line + column, sizeof covered);
        if (covered == 0) {
            continue;
        }
        std::memset(line + column, 0, sizeof covered);
#ifdef TOVRIN_CURVE_RASTER_LANES
        if (column >= clipLeft && column + 3 <= clipRight) {
            curvelanes::blendFourPixels(pixels + column, covered, source);
            continue;
        }
#endif
        for (int k = 0; k < 4; ++k) {
            const std::uint32_t share = (covered >> (8 * k)) & 0xff;
            if (share != 0 && column + k >= clipLeft && column + k <= clipRight) {
                pixels[column + k] = curvelanes::blendOnePixel(pixels[column + k], share, source);
            }
        }
    }
}

// floor of a coordinate already held near the layer, without the library
// call that the baseline instruction set needs for std::floor.
inline int floorToInt(double x) {
    const int i = static_cast<int>(x);
    return i - (x < i ? 1 : 0);
}

// The area of a unit disc beyond a chord at distance d from its centre
// (0 <= d <= 1), tabulated and interpolated: the caps' lines of pixels
// take their coverage from it.
class SegmentAreas {
public:
    SegmentAreas() {
        for (int i = 0; i <= kSteps; ++i) {
            const double d = static_cast<double>(i) / kSteps;
            areas_[i] = std::acos(d) - d * std::sqrt(1.0 - d * d);
        }
    }
    double beyond(double d) const {
        const double at = std::clamp(d, 0.0, 1.0) * kSteps;
        const int i = std::min(static_cast<int>(at), kSteps - 1);
        return areas_[i] + (areas_[i + 1] - areas_[i]) * (at - i);
    }

private:
    static constexpr int kSteps = 256;
    double areas_[kSteps + 1];
};

const SegmentAreas& segmentAreas() {
    static const SegmentAreas areas;
    return areas;
}

// The area of a disc of radius r between the lines at signed distances low
// and high from its centre.
double discBetween(double low, double high, double r) {
    const SegmentAreas& areas = segmentAreas();
    const double half = 0.5 * std::numbers::pi;
    const auto above = [&](double d) { // the part beyond d
        return d >= 0.0 ? areas.beyond(d / r) : 2.0 * half - areas.beyond(-d / r);
    };
    return std::max(above(low) - above(high), 0.0) * r * r;
}

} // namespace

CurveRaster::Lanes CurveRaster::widestAvailable() {
    if (!curvedistances::available() || !curvewideblend::available()) {
        return Lanes::LineScan;
    }
    return curvedistances::available512() ? Lanes::Widest : Lanes::Wide;
}

void CurveRaster::useLanes(Lanes lanes) {
    lanes_ = std::min(lanes, widestAvailable());
}

void CurveRaster::begin(const QRect& area, double scale, QPointF offset) {
    const int height = area.height();
    if (strip_.height() != height) {
        // The strip's layer is clear but for what a strip drew, which its
        // drawing clears.
        // (with room past the last column for a last group of pixels)
        strip_ = QImage(kStripWidth + kGroup, height, QImage::Format_ARGB32_Premultiplied);
        strip_.fill(Qt::transparent);
        // Room past the last column and row for a last group of pixels.
        stride_ = static_cast<std::size_t>(kStripWidth) + kRowGroup;
        coverage_.assign(stride_ * (static_cast<std::size_t>(height) + kGroup), 0);
        // (with room past the last row for a last group of rows' spans)
        rowFrom_.assign(static_cast<std::size_t>(height) + kRowGroup, INT_MAX);
        rowTo_.assign(static_cast<std::size_t>(height) + kRowGroup, -1);
    }
    area_ = area;
    scale_ = scale;
    shift_ = offset - QPointF(area.topLeft());
    shapeEnds_.clear();
    sets_.clear();
    runs_.clear();
}

// (the ends written in place, and each run's reach taken in the same walk:
// a curve's thousands of segments pass through it every repaint)
void CurveRaster::strokes(const QLineF* segments, std::size_t count, double width, QRgb colour) {
    addShapes(count, width / 2.0, colour, [segments](std::size_t i) { return segments[i]; });
}

void CurveRaster::dots(const QPointF* centres, std::size_t count, double width, QRgb colour) {
    addShapes(count, width / 2.0, colour, [centres](std::size_t i) { return QLineF(centres[i], centres[i]); });
}

// Notes `count` shapes, shape i from end to end of shapeOf(i), as a set:
// their ends on the layer, and the columns each of its runs may reach (all
// of them where a coordinate is not a number).
template <typename ShapeOf>
void CurveRaster::addShapes(std::size_t count, double radius, QRgb colour, ShapeOf shapeOf) {
    if (count == 0) {
        return;
    }
    ShapeSet set;
    set.first = shapeEnds_.size();
    set.count = count;
    set.firstRun = runs_.size();
    set.radius = radius;
    set.colour = colour;
    shapeEnds_.resize(set.first + 2 * count);
    QPointF* const ends = shapeEnds_.data() + set.first;
    const double reach = radius + 1.0;
    for (std::size_t run = 0; run < count; run += kRun) {
        double left = std::numeric_limits<double>::infinity();
        double right = -left;
        bool numbers = true;
        for (std::size_t i = run; i < std::min(run + kRun, count); ++i) {
            const QLineF shape = shapeOf(i);
            const QPointF a = onLayer(shape.p1());
            const QPointF b = onLayer(shape.p2());
            ends[2 * i] = a;
            ends[2 * i + 1] = b;
            numbers = numbers && a.x() == a.x() && b.x() == b.x();
            left = std::min({left, a.x(), b.x()});
            right = std::max({right, a.x(), b.x()});
        }
        if (numbers) {
            runs_.push_back({left - reach, right + reach});
        } else {
            runs_.push_back({-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()});
        }
    }
    sets_.push_back(set);
}

void CurveRaster::finish(QPainter& painter) {
    if (!sets_.empty()) {
        const std::optional<Destination> direct = directDestination(painter);
        for (int left = 0; left < area_.width(); left += kStripWidth) {
            const int right = std::min(left + kStripWidth, area_.width());
            if (direct) {
                coverStrip(*direct, left, right);
            } else {
                drawStrip(painter, left, right);
            }
        }
    }
    shapeEnds_.clear();
    sets_.clear();
    runs_.clear();
}

// The painter's own pixels (see ownPixelsOf), where blending there gives
// what putting the layer on would, and a clip that leaves one rectangle of
// the layer (or none). Else the layer goes through the painter.
std::optional<CurveRaster::Destination> CurveRaster::directDestination(QPainter& painter) const {
    QImage* const image = ownPixelsOf(painter);
    if (image == nullptr) {
        return std::nullopt;
    }
    QRegion clip(area_.intersected(QRect(QPoint(0, 0), image->size())));
    const QRegion system = painter.paintEngine()->systemClip();
    if (!system.isEmpty()) {
        clip &= system;
    }
    if (painter.hasClipping()) {
        clip &= painter.deviceTransform().map(painter.clipRegion());
    }
    if (clip.rectCount() > 1) {
        return std::nullopt;
    }
    Destination destination;
    destination.stride = static_cast<std::size_t>(image->bytesPerLine()) / sizeof(std::uint32_t);
    // (the pixel at the layer's first row and column, which may lie outside
    // the image: only pixels within the clip are touched)
    destination.pixels = reinterpret_cast<std::uint32_t*>(image->bits());
    destination.offset = static_cast<std::ptrdiff_t>(area_.top()) * static_cast<std::ptrdiff_t>(destination.stride) +
                         area_.left();
    destination.clip = clip.boundingRect().translated(-area_.topLeft());
    return destination;
}

// Every set in order, each run that reaches the strip covered and blended
// onto the destination.
void CurveRaster::coverStrip(const Destination& destination, int left, int right) {
    rowsFrom_ = INT_MAX;
    rowsTo_ = -1;
    // Steep capsules are scanned row by row, the others column by column.
    Scan rows;
    rows.stripLeft = left;
    rows.coverage = coverage_.data();
    rows.stride = stride_;
    rows.rowFrom = rowFrom_.data();
    rows.rowTo = rowTo_.data();
    Scan columns = rows;
    rows.minorFrom = left;
    rows.minorTo = right;
    rows.majorFrom = 0;
    rows.majorTo = area_.height();
    columns.minorFrom = 0;
    columns.minorTo = area_.height();
    columns.majorFrom = left;
    columns.majorTo = right;
    curvedistances::CoverageStrip distances;
    distances.coverage = coverage_.data();
    distances.stride = stride_;
    distances.left = left;
    distances.right = right;
    distances.rows = area_.height();
    distances.rowFrom = rowFrom_.data();
    distances.rowTo = rowTo_.data();
    const curvedistances::RowLanes rowLanes =
        lanes_ == Lanes::Widest ? curvedistances::RowLanes::Bits512 : curvedistances::RowLanes::Bits256;
    for (const ShapeSet& set : sets_) {
        // (the line scan's cap shapes; the distances need none)
        const CapShapes* const shapes = lanes_ != Lanes::LineScan ? nullptr : &capShapes(set.radius);
        for (std::size_t run = 0; run * kRun < set.count; ++run) {
            const RunReach& reach = runs_[set.firstRun + run];
            if (reach.right < left || reach.left > right) {
                continue;
            }
            const std::size_t end = std::min((run + 1) * kRun, set.count);
            if (shapes == nullptr) {
                const curvedistances::RowsTouched touched = curvedistances::addCapsules(
                    distances, shapeEnds_.data() + set.first + 2 * run * kRun, end - run * kRun, set.radius,
                    rowLanes);
                rowsFrom_ = std::min(rowsFrom_, touched.first);
                rowsTo_ = std::max(rowsTo_, touched.last);
            } else {
                for (std::size_t i = run * kRun; i < end; ++i) {
                    cover(shapeEnds_[set.first + 2 * i], shapeEnds_[set.first + 2 * i + 1], *shapes, rows, columns);
                }
            }
            blend(set.colour, left, destination);
        }
    }
}

// The strip's layer as the destination, then its drawn part put onto the
// painter and cleared.
void CurveRaster::drawStrip(QPainter& painter, int left, int right) {
    drawnLeft_ = INT_MAX;
    drawnTop_ = INT_MAX;
    drawnRight_ = -1;
    drawnBottom_ = -1;
    Destination layer;
    layer.pixels = reinterpret_cast<std::uint32_t*>(strip_.bits());
    layer.stride = static_cast<std::size_t>(strip_.bytesPerLine()) / sizeof(std::uint32_t);
    layer.offset = -static_cast<std::ptrdiff_t>(left);
    // (with the room past the strip's last column for a last group)
    layer.clip = QRect(left, 0, strip_.width(), strip_.height());
    layer.notesDrawn = true;
    coverStrip(layer, left, right);
    if (drawnLeft_ > drawnRight_) {
        return;
    }
    const QRect drawn(QPoint(drawnLeft_ - left, drawnTop_), QPoint(drawnRight_ - left, drawnBottom_));
    const QTransform inverse = painter.deviceTransform().inverted();
    const QRectF target = inverse.mapRect(QRectF(drawn.translated(area_.left() + left, area_.top())));
    painter.drawImage(target, strip_, QRectF(drawn));
    for (int row = drawn.top(); row <= drawn.bottom(); ++row) {
        auto* line = reinterpret_cast<std::uint32_t*>(strip_.scanLine(row));
        std::memset(line + drawn.left(), 0, static_cast<std::size_t>(drawn.width()) * sizeof(std::uint32_t));
    }
}

// Scans the capsule along its major axis: each line of pixels across it
// (a row for a steep segment, a column for a flat one) meets the band of the
// stroke in an interval, whose overlap with each pixel is that pixel's share
// at the line's middle (exact where the band's edge stays within the pixel
// across the line). Beyond the segment's ends the round cap narrows the
// interval to its chord, and a line only partly within the cap's reach
// gets that part.
void CurveRaster::cover(QPointF a, QPointF b, const CapShapes& shapes, const Scan& rows, const Scan& columns) {
    if (std::abs(b.y() - a.y()) >= std::abs(b.x() - a.x())) {
        coverAlong<true>(rows, a, b, shapes);
    } else {
        coverAlong<false>(columns, a, b, shapes);
    }
}

template <bool Steep>
void CurveRaster::coverAlong(const Scan& strip, QPointF a, QPointF b, const CapShapes& shapes) {
    // (a copy of its own, which the coverage's bytes cannot alias: the
    // compiler keeps it in registers across the lines)
    const Scan scan = strip;
    const double radius = shapes.radius;
    double am = Steep ? a.y() : a.x();
    double an = Steep ? a.x() : a.y();
    double bm = Steep ? b.y() : b.x();
    double bn = Steep ? b.x() : b.y();
    // A shape with an end beyond any number has no pixels to give.
    if (!std::isfinite(am) || !std::isfinite(an) || !std::isfinite(bm) || !std::isfinite(bn)) {
        return;
    }
    if (bm < am) {
        std::swap(am, bm);
        std::swap(an, bn);
    }
    const double reach = radius + 0.5;
    // The capsule's lines across and its reach along them, within the strip
    // whatever the values were.
    const double lowestAcross = std::min(an, bn) - 2.0 * reach;
    const double highestAcross = std::max(an, bn) + 2.0 * reach;
    if (!(highestAcross >= scan.minorFrom - 1.0 && lowestAcross <= scan.minorTo + 1.0)) {
        return;
    }
    const double scanFrom = std::max(am - reach, scan.majorFrom - 1.0);
    const double scanTo = std::min(bm + reach, scan.majorTo + 1.0);
    if (!(scanFrom <= scanTo)) {
        return;
    }
    const int first = std::max(scan.majorFrom, floorToInt(scanFrom + 0.5));
    const int last = std::min(scan.majorTo - 1, floorToInt(scanTo - 0.5));
    if (first > last) {
        return;
    }
    const double slope = bm > am ? (bn - an) / (bm - am) : 0.0;
    const double half = radius * std::sqrt(1.0 + slope * slope); // the band's half width across
    // The cap before the segment, the band, the cap after it; a dot is all
    // cap.
    const bool dot = !(bm > am) && !(bn != an);
    const int halfWidth = std::clamp(static_cast<int>((half - radius) * kBandSteps + 0.5), 0, shapes.halfWidths - 1);
    const CapRow* const capRows =
        dot ? shapes.dots.data() : shapes.ends.data() + static_cast<std::size_t>(halfWidth * shapes.lines);
    // The ends across in fixed point, held to where a cap beyond stays
    // beyond the strip.
    const double capReach = 2.0 * reach + 4.0;
    const int capBias = static_cast<int>(capReach) + kFixedBias; // keeps the values positive while rounded
    const auto fixedEnd = [&](double x) {
        const double held = std::clamp(x, scan.minorFrom - capReach, scan.minorTo + capReach);
        return static_cast<int>((held + capBias) * kSubpixels + 0.5) - capBias * kSubpixels;
    };
    int line = first;
    if (line <= last && (dot || line + 0.5 < am)) {
        const int end = fixedEnd(an);
        for (; line <= last && (dot || line + 0.5 < am); ++line) {
            coverCap<Steep>(scan, capRows, shapes.lines, line, std::abs(am - (line + 0.5)), end);
        }
    }
    // The band's last line: the last whose middle is not past b.
    const int bandLast = floorToInt(std::min(bm - 0.5, static_cast<double>(last)));
    // (with room for the rounding of its edges to fixed point)
    const double margin = 1.0 / kSubpixels;
    const bool bandInside =
        std::min(an, bn) - half >= scan.minorFrom + margin && std::max(an, bn) + half <= scan.minorTo - margin;
    if (bandInside) {
        // The middle steps along in fixed point, with fine enough steps that
        // it stays within a rounding of the exact middle over any length.
        constexpr double kStepScale = static_cast<double>(std::int64_t{1} << kStepBits);
        // (positive with the bias: the conversion rounds the way floor does)
        auto middle = static_cast<std::int64_t>((an + (line + 0.5 - am) * slope + kFixedBias) * kStepScale + 0.5);
        const double scaledSlope = slope * kStepScale;
        const auto step = static_cast<std::int64_t>(scaledSlope + (scaledSlope < 0.0 ? -0.5 : 0.5));
        const int reach = static_cast<int>(half * kSubpixels + 0.5);
        constexpr std::int64_t kRounding = std::int64_t{1} << (kStepBits - kSubpixelBits - 1);
        for (; line <= bandLast; ++line, middle += step) {
            const int centre =
                static_cast<int>((middle + kRounding) >> (kStepBits - kSubpixelBits)) - kFixedBias * kSubpixels;
            coverBandLine<Steep>(scan, line, centre - reach, centre + reach);
        }
    } else {
        double middle = an + (line + 0.5 - am) * slope;
        for (; line <= bandLast; ++line, middle += slope) {
            coverLine<Steep>(scan, line, middle - half, middle - half, middle + half, middle + half, 255.0);
        }
    }
    if (line <= last) {
        const int end = fixedEnd(bn);
        for (; line <= last; ++line) {
            coverCap<Steep>(scan, capRows, shapes.lines, line, line + 0.5 - bm, end);
        }
    }
    if (Steep) {
        rowsFrom_ = std::min(rowsFrom_, first);
        rowsTo_ = std::max(rowsTo_, last);
    }
}

const CurveRaster::CapShapes& CurveRaster::capShapes(double radius) {
    for (const CapShapes& shapes : capShapes_) {
        if (shapes.radius == radius) {
            return shapes;
        }
    }
    if (capShapes_.size() >= 4) {
        capShapes_.erase(capShapes_.begin());
    }
    CapShapes& shapes = capShapes_.emplace_back();
    shapes.radius = radius;
    const double reach = radius + 0.5;
    const auto chord = [&](double at) { return at < radius ? std::sqrt(radius * radius - at * at) : 0.0; };
    // A line's trapezoid: covered whole within the narrowest chord, out to
    // the widest at the share that gives the line the cap's ink.
    const auto row = [](double area, double narrow, double wide) {
        CapRow r;
        if (area <= 0.0 || wide <= 0.0) {
            return r;
        }
        narrow = std::min(narrow, wide);
        const double share =
            wide > narrow ? std::clamp((area - 2.0 * narrow) / (2.0 * (wide - narrow)), 0.0, 1.0) : 1.0;
        r.narrow = static_cast<int>(narrow * kSubpixels + 0.5);
        r.wide = static_cast<int>(wide * kSubpixels + 0.5);
        r.side = static_cast<int>(share * 255.0 + 0.5);
        return r;
    };
    shapes.lines = static_cast<int>(std::ceil(reach * kCapSteps)) + 2;
    shapes.halfWidths = static_cast<int>(std::ceil(radius * (std::numbers::sqrt2 - 1.0) * kBandSteps)) + 2;
    shapes.ends.resize(static_cast<std::size_t>(shapes.lines * shapes.halfWidths));
    shapes.dots.resize(static_cast<std::size_t>(shapes.lines));
    for (int i = 0; i < shapes.lines; ++i) {
        // A segment's end: the line's middle at toward = -i / steps past it;
        // the line reaches back over the end by bandPart, where the band's
        // width is covered whole.
        const double toward = -static_cast<double>(i) / kCapSteps;
        const double low = toward - 0.5;
        const double high = toward + 0.5;
        const double area = discBetween(low, std::min(high, 0.0), radius);
        const double bandPart = std::max(high, 0.0);
        for (int k = 0; k < shapes.halfWidths; ++k) {
            const double band = radius + static_cast<double>(k) / kBandSteps;
            const double wide = chord(high < 0.0 ? -high : 0.0);
            shapes.ends[static_cast<std::size_t>(k * shapes.lines + i)] =
                row(area + bandPart * 2.0 * band, chord(-low), bandPart > 0.0 ? std::max(wide, band) : wide);
        }
        // A dot: the line's middle at i / steps from its centre.
        const double at = static_cast<double>(i) / kCapSteps;
        shapes.dots[static_cast<std::size_t>(i)] =
            row(discBetween(at - 0.5, at + 0.5, radius), chord(at + 0.5), chord(std::max(at - 0.5, 0.0)));
    }
    return shapes;
}

// A line of pixels beyond a segment's end, as a trapezoid of the round
// cap's chords: pixels within its narrowest chord in the line are covered
// whole, those out to its widest chord (or the band's width, where the line
// reaches back over the end) at the share that gives the line the cap's ink.
// `beyond` is how far the line's middle lies past the end (for a dot, from
// its centre).
template <bool Steep>
void CurveRaster::coverCap(const Scan& scan, const CapRow* rows, int count, int line, double beyond, int end) {
    const int index = static_cast<int>(beyond * kCapSteps + 0.5);
    if (index >= count) {
        return;
    }
    const CapRow& row = rows[index];
    if (row.wide <= 0) {
        return;
    }
    coverFixedLine<Steep>(scan, line, end - row.wide, end - row.narrow, end + row.narrow, end + row.wide, row.side);
}

// One line of pixels: full over [innerLow, innerHigh], at sideWeight (255
// full) over the rest of [outerLow, outerHigh]; each pixel takes its
// overlap with each part. The edges are taken in fixed point (kSubpixels
// steps per pixel), which keeps a pixel's share within one step of 255.
template <bool Steep>
void CurveRaster::coverLine(const Scan& scan, int line, double outerLow, double innerLow, double innerHigh,
                            double outerHigh, double sideWeight) {
    const double lowest = scan.minorFrom - 2.0;
    const double highest = scan.minorTo + 2.0;
    if (!(outerHigh >= lowest + 1.0 && outerLow <= highest - 1.0)) {
        return;
    }
    // Edges held to just outside the strip: a pixel's share depends only on
    // the part of an edge over it. The bias keeps the values positive, so
    // that the conversion rounds the way floor does.
    const auto fixed = [&](double x) {
        const double held = std::clamp(x, lowest, highest);
        return static_cast<int>((held + kFixedBias) * kSubpixels + 0.5) - kFixedBias * kSubpixels;
    };
    coverFixedLine<Steep>(scan, line, fixed(outerLow), fixed(innerLow), fixed(innerHigh), fixed(outerHigh),
                          static_cast<int>(sideWeight + 0.5));
}

template <bool Steep>
void CurveRaster::coverFixedLine(const Scan& scan, int line, int oLow, int iLow, int iHigh, int oHigh, int side) {
    const int from = oLow >> kSubpixelBits;
    const int to = (oHigh - 1) >> kSubpixelBits;
    const int clippedFrom = std::max(from, scan.minorFrom);
    const int clippedTo = std::min(to, scan.minorTo - 1);
    if (clippedFrom > clippedTo) {
        return;
    }
    // Steep: a row of the strip's coverage; else a column of it.
    std::uint8_t* const base = Steep ? scan.coverage + static_cast<std::size_t>(line) * scan.stride -
                                           static_cast<std::ptrdiff_t>(scan.stripLeft)
                                     : scan.coverage + static_cast<std::size_t>(line - scan.stripLeft);
    const std::size_t step = Steep ? 1 : scan.stride;
    const auto put = [&](int across) {
        const int low = across * kSubpixels;
        const int high = low + kSubpixels;
        const int inner = std::max(std::min(iHigh, high) - std::max(iLow, low), 0);
        const int outer = std::max(std::min(oHigh, high) - std::max(oLow, low), 0);
        const int value = (inner * 255 + (outer - inner) * side + kSubpixels / 2) >> kSubpixelBits;
        std::uint8_t& held = base[static_cast<std::ptrdiff_t>(across) * static_cast<std::ptrdiff_t>(step)];
        // Shapes of one run add up (to full): where they meet, their edges
        // make up the pixels between them.
        held = static_cast<std::uint8_t>(std::min(held + value, 255));
    };
    constexpr int group = Steep ? kRowGroup : kGroup;
    if (to - from < group && from == clippedFrom && to == clippedTo) {
        // One group of pixels without a branch each, as a thin stroke's
        // line always is: the pixels past `to` take nothing, and the
        // coverage has room for them past the strip's edge.
#ifdef TOVRIN_CURVE_RASTER_LANES
        if constexpr (Steep) {
            const int start = from * kSubpixels;
            curvelanes::addEightPixels(base + from, oLow - start, iLow - start, iHigh - start, oHigh - start, side);
        } else
#endif
        {
            for (int k = 0; k < group; ++k) {
                put(from + k);
            }
        }
    } else {
        for (int across = clippedFrom; across <= clippedTo; ++across) {
            put(across);
        }
    }
    markLine<Steep>(scan, line, clippedFrom, clippedTo);
}

// A line of the band that lies within the strip: covered whole over
// [low, high) (fixed point), each pixel by its overlap with it.
template <bool Steep>
void CurveRaster::coverBandLine(const Scan& scan, int line, int low, int high) {
    const int from = low >> kSubpixelBits;
    const int to = (high - 1) >> kSubpixelBits;
    if (from > to) {
        return;
    }
    std::uint8_t* const base = Steep ? scan.coverage + static_cast<std::size_t>(line) * scan.stride -
                                           static_cast<std::ptrdiff_t>(scan.stripLeft)
                                     : scan.coverage + static_cast<std::size_t>(line - scan.stripLeft);
    const std::ptrdiff_t step = Steep ? 1 : static_cast<std::ptrdiff_t>(scan.stride);
    // A pixel's overlap: how far the high edge is past its start, less how
    // far the low edge is, each within the pixel.
    const auto put = [&](int across) {
        const int start = across * kSubpixels;
        const int overlap = std::clamp(high - start, 0, kSubpixels) - std::clamp(low - start, 0, kSubpixels);
        std::uint8_t& held = base[static_cast<std::ptrdiff_t>(across) * step];
        held = static_cast<std::uint8_t>(std::min(held + ((overlap * 255 + kSubpixels / 2) >> kSubpixelBits), 255));
    };
    constexpr int group = Steep ? kRowGroup : kGroup;
    if (to - from < group) {
#ifdef TOVRIN_CURVE_RASTER_LANES
        if constexpr (Steep) {
            const int start = from * kSubpixels;
            curvelanes::addEightWholePixels(base + from, low - start, high - start);
        } else
#endif
        {
            for (int k = 0; k < group; ++k) {
                put(from + k);
            }
        }
    } else {
        for (int across = from; across <= to; ++across) {
            put(across);
        }
    }
    markLine<Steep>(scan, line, from, to);
}

// Source-over of the colour at each pixel's coverage, as the raster engine
// blends a premultiplied colour at a constant alpha (a pixel not covered
// blends nothing: its source is 0 and the rest is kept whole), onto the
// destination's pixels within its clip; the coverage is cleared everywhere.
// Columns are the layer's; the strip starts at `left`.
void CurveRaster::blend(QRgb colour, int left, const Destination& target) {
    if (rowsFrom_ > rowsTo_) {
        return;
    }
    const Destination destination = target; // (held in registers across the coverage's stores)
    const std::uint32_t source = qPremultiply(colour);
    int* const rowFrom = rowFrom_.data();
    int* const rowTo = rowTo_.data();
    std::uint8_t* const coverage = coverage_.data();
    const int clipLeft = destination.clip.left();
    const int clipRight = destination.clip.right();
    const int clipTop = destination.clip.top();
    const int clipBottom = destination.clip.bottom();
    int drawnLeft = drawnLeft_;
    int drawnRight = drawnRight_;
    int drawnTop = drawnTop_;
    int drawnBottom = drawnBottom_;
    if (lanes_ != Lanes::LineScan) {
        curvewideblend::Rows rows;
        rows.pixels = destination.pixels + destination.offset;
        rows.pixelStride = static_cast<std::ptrdiff_t>(destination.stride);
        rows.coverage = coverage - left;
        rows.coverageStride = static_cast<std::ptrdiff_t>(stride_);
        rows.rowFrom = rowFrom;
        rows.rowTo = rowTo;
        rows.first = rowsFrom_;
        rows.last = rowsTo_;
        rows.clipLeft = clipLeft;
        rows.clipRight = clipRight;
        rows.clipTop = clipTop;
        rows.clipBottom = clipBottom;
        rows.source = source;
        curvewideblend::Drawn drawn{drawnLeft, drawnTop, drawnRight, drawnBottom};
        curvewideblend::blendRows(rows, drawn);
        if (destination.notesDrawn) {
            drawnLeft = drawn.left;
            drawnRight = drawn.right;
            drawnTop = drawn.top;
            drawnBottom = drawn.bottom;
        }
    } else {
        for (int row = rowsFrom_; row <= rowsTo_; ++row) {
            const auto r = static_cast<std::size_t>(row);
            const int from = rowFrom[r];
            const int to = rowTo[r];
            if (from > to) {
                continue;
            }
            rowFrom[r] = INT_MAX;
            rowTo[r] = -1;
            std::uint8_t* const line = coverage + r * stride_ - left;
            if (row < clipTop || row > clipBottom) {
                std::memset(line + from, 0, static_cast<std::size_t>(to - from + 1));
                continue;
            }
            const std::ptrdiff_t rowStart =
                destination.offset + row * static_cast<std::ptrdiff_t>(destination.stride);
            blendRow(destination.pixels + rowStart, line, from, to, clipLeft, clipRight, source);
            if (destination.notesDrawn) {
                drawnLeft = std::min(drawnLeft, from);
                drawnRight = std::max(drawnRight, to);
                drawnTop = std::min(drawnTop, row);
                drawnBottom = std::max(drawnBottom, row);
            }
        }
    }
    drawnLeft_ = drawnLeft;
    drawnRight_ = drawnRight;
    drawnTop_ = drawnTop;
    drawnBottom_ = drawnBottom;
    rowsFrom_ = INT_MAX;
    rowsTo_ = -1;
}

} // namespace tovrin::desktop
