#pragma once

#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QRgb>

#include <climits>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovrin::desktop {

// Draws a plot's curves in software onto a transparent layer of device
// pixels, which is then put over the plot in one piece: antialiased strokes
// with round caps and joins, and round dots. Like the raster engine's wide
// lines, the strokes of a set are blended in runs of kRun: each run once,
// as the union of its shapes. A pixel's coverage is the share of it that a
// band as wide as the stroke covers across the nearest point of the
// stroke's centre line; shapes of one run take the larger coverage where
// they overlap. The cost follows the pixels drawn, so a curve of many short
// segments costs what its ink costs.
class CurveRaster {
public:
    static constexpr std::size_t kRun = 16;
    static constexpr int kGroup = 4; // pixels across a stroke done together

    // Starts a layer over `area` (device pixels, not empty), transparent;
    // coordinates given later map to device pixels as p * scale + offset.
    void begin(const QRect& area, double scale, QPointF offset);

    // Strokes the segments of width `width` device pixels, with round caps
    // and joins, in colour (its alpha included).
    void strokes(const QLineF* segments, std::size_t count, double width, QRgb colour);
    // Round dots of diameter `width` device pixels at the centres.
    void dots(const QPointF* centres, std::size_t count, double width, QRgb colour);

    // What was drawn since begin: the layer and the part of it drawn on.
    const QImage& layer() const { return layer_; }
    QRect area() const { return area_; }
    QRect drawn() const { return drawn_; }

private:
    // Where one capsule's lines of pixels go.
    struct Scan {
        bool steep = true;   // lines are rows (else columns)
        int minorLimit = 0;  // pixels along a line
        std::uint8_t* coverage = nullptr;
        std::size_t stride = 0;
    };

    // One capsule: the points within `radius` of the segment a-b (device
    // coordinates relative to the layer).
    void cover(QPointF a, QPointF b, double radius);
    // How a round cap covers a line of pixels whose middle lies a distance
    // past a segment's end (or from a dot's centre), per radius, in steps of
    // 1 / kCapSteps pixel: the cap's area in the line, its narrowest and
    // widest chord there, and how much of the line reaches back over the
    // end into the band.
    struct CapShape {
        double area = 0.0;
        double narrow = 0.0;
        double wide = 0.0;
        double bandPart = 0.0;
    };
    struct CapShapes {
        double radius = -1.0;
        std::vector<CapShape> ends;
        std::vector<CapShape> dots;
    };
    static constexpr int kCapSteps = 64;
    const CapShapes& capShapes(double radius);

    // A line of pixels `beyond` past a segment's end (a dot's centre), at
    // `end` across; band: the band's half width across (0 for a dot).
    void coverCap(const Scan& scan, const CapShapes& shapes, int line, double beyond, double end, double band);
    // A line of pixels covered whole over [innerLow, innerHigh] and at
    // sideWeight (255 whole) over the rest of [outerLow, outerHigh].
    void coverLine(const Scan& scan, int line, double outerLow, double innerLow, double innerHigh, double outerHigh,
                   double sideWeight);
    template <bool Steep>
    void coverLineAcross(const Scan& scan, int line, double outerLow, double innerLow, double innerHigh,
                         double outerHigh, double sideWeight);
    QPointF onLayer(QPointF p) const { return {p.x() * scale_ + shift_.x(), p.y() * scale_ + shift_.y()}; }
    // Blends the covered pixels in colour and clears the coverage.
    void blend(QRgb colour);
    void markRow(int row, int from, int to) {
        const auto r = static_cast<std::size_t>(row);
        rowFrom_[r] = from < rowFrom_[r] ? from : rowFrom_[r];
        rowTo_[r] = to > rowTo_[r] ? to : rowTo_[r];
    }

    QRect area_;
    double scale_ = 1.0;
    QPointF shift_; // offset less the area's corner
    QImage layer_;
    QRect drawn_; // layer coordinates
    int drawnLeft_ = INT_MAX;
    int drawnTop_ = INT_MAX;
    int drawnRight_ = -1;
    int drawnBottom_ = -1;
    std::vector<std::uint8_t> coverage_; // one per layer pixel, 0 outside the shapes in hand
    std::size_t stride_ = 0;             // per row: the width and room for a last group
    // Per row, the columns [from, to] that the shapes in hand may cover.
    std::vector<int> rowFrom_;
    std::vector<int> rowTo_;
    int rowsFrom_ = INT_MAX; // the rows they may cover
    int rowsTo_ = -1;
    std::vector<CapShapes> capShapes_; // of the last few radii
};

} // namespace tovrin::desktop
