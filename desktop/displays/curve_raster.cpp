#include "desktop/displays/curve_raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tovrin::desktop {

namespace {

// x * a / 255 for each byte of x, rounded as the raster engine rounds.
inline std::uint32_t byteMultiply(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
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

void CurveRaster::begin(const QRect& area, double scale, QPointF offset) {
    // What the last paint drew is cleared; the rest of the layer is still clear.
    if (layer_.size() != area.size()) {
        layer_ = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        layer_.fill(Qt::transparent);
        // Room past the last column and row for a last group of pixels.
        stride_ = static_cast<std::size_t>(area.width()) + kGroup;
        coverage_.assign(stride_ * (static_cast<std::size_t>(area.height()) + kGroup), 0);
        rowFrom_.assign(static_cast<std::size_t>(area.height()), INT_MAX);
        rowTo_.assign(static_cast<std::size_t>(area.height()), -1);
    } else if (!drawn_.isEmpty()) {
        for (int row = drawn_.top(); row <= drawn_.bottom(); ++row) {
            auto* line = reinterpret_cast<std::uint32_t*>(layer_.scanLine(row));
            std::memset(line + drawn_.left(), 0, static_cast<std::size_t>(drawn_.width()) * sizeof(std::uint32_t));
        }
    }
    area_ = area;
    scale_ = scale;
    shift_ = offset - QPointF(area.topLeft());
    drawn_ = QRect();
    drawnLeft_ = INT_MAX;
    drawnTop_ = INT_MAX;
    drawnRight_ = -1;
    drawnBottom_ = -1;
    rowsFrom_ = INT_MAX;
    rowsTo_ = -1;
}

void CurveRaster::strokes(const QLineF* segments, std::size_t count, double width, QRgb colour) {
    for (std::size_t i = 0; i < count; ++i) {
        cover(onLayer(segments[i].p1()), onLayer(segments[i].p2()), width / 2.0);
        if (i % kRun == kRun - 1) {
            blend(colour);
        }
    }
    blend(colour);
}

void CurveRaster::dots(const QPointF* centres, std::size_t count, double width, QRgb colour) {
    for (std::size_t i = 0; i < count; ++i) {
        const QPointF centre = onLayer(centres[i]);
        cover(centre, centre, width / 2.0);
        if (i % kRun == kRun - 1) {
            blend(colour);
        }
    }
    blend(colour);
}

// Scans the capsule along its major axis: each line of pixels across it
// (a row for a steep segment, a column for a flat one) meets the band of the
// stroke in an interval, whose overlap with each pixel is that pixel's share
// at the line's middle (exact where the band's edge stays within the pixel
// across the line). Beyond the segment's ends the round cap narrows the
// interval to its chord, and a line only partly within the cap's reach
// gets that part.
void CurveRaster::cover(QPointF a, QPointF b, double radius) {
    const bool steep = std::abs(b.y() - a.y()) >= std::abs(b.x() - a.x());
    double am = steep ? a.y() : a.x();
    double an = steep ? a.x() : a.y();
    double bm = steep ? b.y() : b.x();
    double bn = steep ? b.x() : b.y();
    if (bm < am) {
        std::swap(am, bm);
        std::swap(an, bn);
    }
    const double slope = bm > am ? (bn - an) / (bm - am) : 0.0;
    const double reach = radius + 0.5;
    const int majorLimit = steep ? layer_.height() : layer_.width();
    const int minorLimit = steep ? layer_.width() : layer_.height();
    // Only the lines within the layer are scanned, whatever the values were.
    const double scanFrom = std::max(am - reach, -1.0);
    const double scanTo = std::min(bm + reach, majorLimit + 1.0);
    if (!(scanFrom <= scanTo)) {
        return;
    }
    const int first = std::max(0, floorToInt(scanFrom + 0.5));
    const int last = std::min(majorLimit - 1, floorToInt(scanTo - 0.5));
    if (first > last) {
        return;
    }
    const Scan scan{steep, minorLimit, coverage_.data(), stride_};
    const CapShapes& shapes = capShapes(radius);
    const double half = radius * std::sqrt(1.0 + slope * slope); // the band's half width across
    // The cap before the segment, the band, the cap after it; a dot is all
    // cap.
    const bool dot = !(bm > am) && !(bn != an);
    int line = first;
    for (; line <= last && (dot || line + 0.5 < am); ++line) {
        coverCap(scan, shapes, line, std::abs(am - (line + 0.5)), an, dot ? 0.0 : half);
    }
    double middle = an + (line + 0.5 - am) * slope;
    for (; line <= last && line + 0.5 <= bm; ++line, middle += slope) {
        coverLine(scan, line, middle - half, middle - half, middle + half, middle + half, 255.0);
    }
    for (; line <= last; ++line) {
        coverCap(scan, shapes, line, line + 0.5 - bm, bn, half);
    }
    if (steep) {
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
    const int steps = static_cast<int>(std::ceil(reach * kCapSteps)) + 1;
    shapes.ends.resize(static_cast<std::size_t>(steps) + 1);
    shapes.dots.resize(static_cast<std::size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        // A segment's end: the line's middle at toward = -i / steps past it.
        const double toward = -static_cast<double>(i) / kCapSteps;
        const double low = toward - 0.5;
        const double high = toward + 0.5;
        CapShape& end = shapes.ends[static_cast<std::size_t>(i)];
        end.area = discBetween(low, std::min(high, 0.0), radius);
        end.narrow = chord(-low);
        end.wide = chord(high < 0.0 ? -high : 0.0);
        end.bandPart = std::max(high, 0.0);
        // A dot: the line's middle at i / steps from its centre.
        const double at = static_cast<double>(i) / kCapSteps;
        CapShape& dot = shapes.dots[static_cast<std::size_t>(i)];
        dot.area = discBetween(at - 0.5, at + 0.5, radius);
        dot.narrow = chord(at + 0.5);
        dot.wide = chord(std::max(at - 0.5, 0.0));
        dot.bandPart = 0.0;
    }
    return shapes;
}

// A line of pixels beyond a segment's end, as a trapezoid of the round
// cap's chords: pixels within its narrowest chord in the line are covered
// whole, those out to its widest chord (or the band's width, where the line
// reaches back over the end) at the share that gives the line the cap's ink.
// `beyond` is how far the line's middle lies past the end (for a dot, from
// its centre); band is the band's half width across (0 for a dot).
void CurveRaster::coverCap(const Scan& scan, const CapShapes& shapes, int line, double beyond, double end,
                           double band) {
    const std::vector<CapShape>& table = band > 0.0 ? shapes.ends : shapes.dots;
    const auto index = static_cast<std::size_t>(beyond * kCapSteps + 0.5);
    if (index >= table.size()) {
        return;
    }
    const CapShape& shape = table[index];
    const double area = shape.area + shape.bandPart * 2.0 * band;
    const double wide = shape.bandPart > 0.0 ? std::max(shape.wide, band) : shape.wide;
    if (area <= 0.0 || wide <= 0.0) {
        return;
    }
    const double narrow = std::min(shape.narrow, wide);
    const double share = wide > narrow ? std::clamp((area - 2.0 * narrow) / (2.0 * (wide - narrow)), 0.0, 1.0) : 1.0;
    coverLine(scan, line, end - wide, end - narrow, end + narrow, end + wide, share * 255.0);
}

void CurveRaster::coverLine(const Scan& scan, int line, double outerLow, double innerLow, double innerHigh,
                            double outerHigh, double sideWeight) {
    if (scan.steep) {
        coverLineAcross<true>(scan, line, outerLow, innerLow, innerHigh, outerHigh, sideWeight);
    } else {
        coverLineAcross<false>(scan, line, outerLow, innerLow, innerHigh, outerHigh, sideWeight);
    }
}

// One line of pixels: full over [innerLow, innerHigh], at sideWeight (255
// full) over the rest of [outerLow, outerHigh]; each pixel takes its
// overlap with each part.
template <bool Steep>
void CurveRaster::coverLineAcross(const Scan& scan, int line, double outerLow, double innerLow, double innerHigh,
                                  double outerHigh, double sideWeight) {
    if (outerHigh < -1.0 || outerLow > scan.minorLimit + 1.0) {
        return;
    }
    const int from = floorToInt(outerLow);
    const int to = floorToInt(outerHigh);
    std::uint8_t* const coverage = scan.coverage;
    const std::size_t stride = scan.stride;
    const auto overlap = [](double a, double low, double high) {
        return std::max(std::min(a + 1.0, high) - std::max(a, low), 0.0);
    };
    const auto put = [&](int across) {
        const double a = across;
        const double inner = overlap(a, innerLow, innerHigh);
        const double covered = inner * 255.0 + (overlap(a, outerLow, outerHigh) - inner) * sideWeight;
        const auto value = static_cast<std::uint8_t>(std::min(covered, 255.0) + 0.5);
        std::uint8_t& held = Steep ? coverage[static_cast<std::size_t>(line) * stride + static_cast<std::size_t>(across)]
                                   : coverage[static_cast<std::size_t>(across) * stride + static_cast<std::size_t>(line)];
        // Shapes of one run add up (to full): where they meet, their edges
        // make up the pixels between them.
        held = static_cast<std::uint8_t>(std::min<int>(held + value, 255));
    };
    if (to - from < kGroup && from >= 0 && from < scan.minorLimit) {
        // One group of pixels without a branch each, as a thin stroke's
        // line always is (the coverage has room past the layer's edge).
        for (int k = 0; k < kGroup; ++k) {
            put(from + k);
        }
    } else {
        for (int across = std::max(from, 0); across <= std::min(to, scan.minorLimit - 1); ++across) {
            put(across);
        }
    }
    const int clippedFrom = std::max(from, 0);
    const int clippedTo = std::min(to, scan.minorLimit - 1);
    if (Steep) {
        markRow(line, clippedFrom, clippedTo);
    } else {
        for (int row = clippedFrom; row <= clippedTo; ++row) {
            markRow(row, line, line);
        }
        rowsFrom_ = std::min(rowsFrom_, clippedFrom);
        rowsTo_ = std::max(rowsTo_, clippedTo);
    }
}

// Source-over of the colour at each pixel's coverage, as the raster engine
// blends a premultiplied colour at a constant alpha (a pixel not covered
// blends nothing: its source is 0 and the rest is kept whole).
void CurveRaster::blend(QRgb colour) {
    if (rowsFrom_ > rowsTo_) {
        return;
    }
    const std::uint32_t source = qPremultiply(colour);
    auto* const layer = reinterpret_cast<std::uint32_t*>(layer_.bits());
    const auto layerStride = static_cast<std::size_t>(layer_.bytesPerLine()) / sizeof(std::uint32_t);
    for (int row = rowsFrom_; row <= rowsTo_; ++row) {
        const auto r = static_cast<std::size_t>(row);
        const int from = rowFrom_[r];
        const int to = rowTo_[r];
        if (from > to) {
            continue;
        }
        rowFrom_[r] = INT_MAX;
        rowTo_[r] = -1;
        std::uint32_t* const pixels = layer + r * layerStride;
        std::uint8_t* const line = coverage_.data() + r * stride_;
        for (int column = from; column <= to; ++column) {
            const std::uint32_t s = byteMultiply(source, line[column]);
            pixels[column] = s + byteMultiply(pixels[column], 255 - qAlpha(s));
        }
        std::memset(line + from, 0, static_cast<std::size_t>(to - from + 1));
        drawnLeft_ = std::min(drawnLeft_, from);
        drawnRight_ = std::max(drawnRight_, to);
        drawnTop_ = std::min(drawnTop_, row);
        drawnBottom_ = std::max(drawnBottom_, row);
    }
    rowsFrom_ = INT_MAX;
    rowsTo_ = -1;
    drawn_ = QRect(QPoint(drawnLeft_, drawnTop_), QPoint(drawnRight_, drawnBottom_));
}

} // namespace tovrin::desktop
