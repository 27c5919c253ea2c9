#pragma once

#include <QImage>
#include <QPainter>
#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QRgb>

#include <climits>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tovrin::desktop {

// Draws a plot's curves in software onto a transparent layer of device
// pixels, which is then put over the plot: antialiased strokes with round
// caps and joins, and round dots. Like the raster engine's wide lines, the
// strokes of a set are blended in runs of kRun: each run once, as the union
// of its shapes. A pixel's coverage is the share of it that a band as wide
// as the stroke covers across the nearest point of the stroke's centre line;
// shapes of one run add up where they overlap. The cost follows the pixels
// drawn, so a curve of many short segments costs what its ink costs.
//
// The shapes are kept until finish, which draws them strip by strip of
// kStripWidth columns, every set in order within a strip: a strip's layer and
// coverage stay in the processor's cache while all the curves cross it,
// where a whole plot's would not. Each pixel lies in one strip, so the
// picture is the one a single layer would hold. Where the painter draws on
// an image's own pixels within a plain rectangle, the strips are blended
// straight onto them (source-over is the same in either order, up to the
// rounding of a step); else each strip's layer is put on through the
// painter.
class CurveRaster {
public:
    static constexpr std::size_t kRun = 16;
    // Pixels across a stroke done together: along a column, and along a row
    // (in the processor's lanes where it has them).
    static constexpr int kGroup = 4;
    static constexpr int kRowGroup = 8;
    static constexpr int kStripWidth = 128;
    // The largest layer side: its edges in fixed point stay far from overflow.
    static constexpr int kLargestSide = 1 << 16;

    // Starts a layer over `area` (device pixels, not empty), transparent;
    // coordinates given later map to device pixels as p * scale + offset.
    void begin(const QRect& area, double scale, QPointF offset);

    // Strokes the segments of width `width` device pixels, with round caps
    // and joins, in colour (its alpha included).
    void strokes(const QLineF* segments, std::size_t count, double width, QRgb colour);
    // Round dots of diameter `width` device pixels at the centres.
    void dots(const QPointF* centres, std::size_t count, double width, QRgb colour);

    // Draws what was given since begin onto the painter, whose device
    // transform maps the layer's area onto whole device pixels, and starts
    // over on the same area.
    void finish(QPainter& painter);

    // Whether anything was given since begin.
    bool empty() const { return sets_.empty(); }

    // Where the processor has 256-bit lanes (asked once, by a new raster),
    // coverage comes from each pixel's distance to the strokes
    // (curve_raster_distances.h) and is blended eight pixels at a time
    // (curve_raster_wide_blend.h); where it has 512-bit lanes too, a thin
    // stroke's rows take fewer of them (Widest). Else coverage comes from
    // the line scan below, blended four at a time, which any processor
    // takes. The pictures differ only by a little along the strokes'
    // antialiased edges. useLanes asks for the lanes given, or the widest
    // below them that the processor has.
    enum class Lanes { LineScan, Wide, Widest };
    void useLanes(Lanes lanes);
    Lanes lanes() const { return lanes_; }

private:
    // Shapes of one colour and width: ends [first, first + count) of
    // shapeEnds_ (two per shape), and their runs from firstRun on.
    struct ShapeSet {
        std::size_t first = 0;
        std::size_t count = 0;
        std::size_t firstRun = 0;
        double radius = 0.0;
        QRgb colour = 0;
    };
    // The columns a run's shapes may reach.
    struct RunReach {
        double left = 0.0;
        double right = 0.0;
    };
    // Where one capsule's lines of pixels go: across the minor axis within
    // [minorFrom, minorTo), along the major axis within [majorFrom, majorTo).
    struct Scan {
        int minorFrom = 0;
        int minorTo = 0;
        int majorFrom = 0;
        int majorTo = 0;
        int stripLeft = 0; // the strip's first column
        std::uint8_t* coverage = nullptr;
        std::size_t stride = 0;
        // Per row, the columns [from, to] that the shapes in hand may cover.
        int* rowFrom = nullptr;
        int* rowTo = nullptr;
    };

    template <typename ShapeOf>
    void addShapes(std::size_t count, double radius, QRgb colour, ShapeOf shapeOf);
    // Where a strip's pixels are blended: pixels + offset is the layer's
    // first pixel (of its first row and column), rows stride apart; only the
    // layer pixels within clip are touched.
    struct Destination {
        std::uint32_t* pixels = nullptr;
        std::ptrdiff_t offset = 0;
        std::size_t stride = 0;
        QRect clip;
        bool notesDrawn = false; // the strip's layer: its drawn part is put on afterwards
    };
    std::optional<Destination> directDestination(QPainter& painter) const;
    // Covers and blends the strip of columns [left, right) onto the
    // destination.
    void coverStrip(const Destination& destination, int left, int right);
    // Draws the strip of columns [left, right) onto the painter through the
    // strip's layer.
    void drawStrip(QPainter& painter, int left, int right);
    struct CapShapes;
    // One capsule: the points within the radius of the shapes of the
    // segment a-b (device coordinates relative to the layer), within the
    // strip, scanned along rows or columns, whichever crosses it more.
    void cover(QPointF a, QPointF b, const CapShapes& shapes, const Scan& rows, const Scan& columns);
    // How a round cap covers a line of pixels whose middle lies a distance
    // past a segment's end (or from a dot's centre), per radius, in steps of
    // 1 / kCapSteps pixel, in fixed point across the line: covered whole
    // within `narrow` of the end's middle, at `side` (255 whole) out to
    // `wide` (nothing where wide is 0). A segment's cap also depends on its
    // band's half width across (the line reaches back over the end into the
    // band), which is at least the radius and at most its √2 times (the
    // scan runs along the longer axis): the ends are kept for half widths
    // in steps of 1 / kBandSteps pixel from the radius on.
    struct CapRow {
        int narrow = 0;
        int wide = 0;
        int side = 0;
    };
    struct CapShapes {
        double radius = -1.0;
        int lines = 0;      // the rows per half width (and for the dots)
        int halfWidths = 0; // the half widths kept
        std::vector<CapRow> ends; // lines rows per half width
        std::vector<CapRow> dots;
    };
    static constexpr int kCapSteps = 64;
    static constexpr int kBandSteps = 128;
    // Edges across a line of pixels in fixed point: kSubpixels steps per
    // pixel, biased by kFixedBias pixels while rounded.
    static constexpr int kSubpixelBits = 8;
    static constexpr int kSubpixels = 1 << kSubpixelBits;
    static constexpr int kFixedBias = 4;
    // A band's middle steps from line to line in finer fixed point.
    static constexpr int kStepBits = 32;
    const CapShapes& capShapes(double radius);

    // The three per-line steps below run a hundred thousand times a paint:
    // they are built into the scan of each capsule, not called.
    //
    // A line of pixels `beyond` past a segment's end (a dot's centre), at
    // `end` across (fixed point), from its rows of cap shapes (`count` of
    // them).
    template <bool Steep>
    [[gnu::always_inline]] inline void coverCap(const Scan& scan, const CapRow* rows, int count, int line,
                                                double beyond, int end);
    // A line of pixels covered whole over [innerLow, innerHigh] and at
    // sideWeight (255 whole) over the rest of [outerLow, outerHigh].
    template <bool Steep>
    [[gnu::always_inline]] inline void coverLine(const Scan& scan, int line, double outerLow, double innerLow,
                                                 double innerHigh, double outerHigh, double sideWeight);
    // The same with the edges in fixed point, none further from the strip
    // than a stroke reaches and a few pixels.
    template <bool Steep>
    [[gnu::always_inline]] inline void coverFixedLine(const Scan& scan, int line, int outerLow, int innerLow,
                                                      int innerHigh, int outerHigh, int side);
    // A line of the band, within the strip, covered over [low, high) in
    // fixed point.
    template <bool Steep>
    [[gnu::always_inline]] inline void coverBandLine(const Scan& scan, int line, int low, int high);
    template <bool Steep>
    void coverAlong(const Scan& strip, QPointF a, QPointF b, const CapShapes& shapes);
    QPointF onLayer(QPointF p) const { return {p.x() * scale_ + shift_.x(), p.y() * scale_ + shift_.y()}; }
    // Blends the covered pixels of the strip in colour onto the destination
    // and clears the coverage.
    void blend(QRgb colour, int left, const Destination& target);
    static void markRow(const Scan& scan, int row, int from, int to) {
        const auto r = static_cast<std::size_t>(row);
        scan.rowFrom[r] = from < scan.rowFrom[r] ? from : scan.rowFrom[r];
        scan.rowTo[r] = to > scan.rowTo[r] ? to : scan.rowTo[r];
    }
    // Marks the pixels [from, to] across one line as covered: a row's span
    // when lines are rows, else one column in each of those rows.
    template <bool Steep>
    [[gnu::always_inline]] void markLine(const Scan& scan, int line, int from, int to) {
        if (Steep) {
            markRow(scan, line, from, to);
        } else {
            for (int row = from; row <= to; ++row) {
                markRow(scan, row, line, line);
            }
            rowsFrom_ = from < rowsFrom_ ? from : rowsFrom_;
            rowsTo_ = to > rowsTo_ ? to : rowsTo_;
        }
    }

    QRect area_;
    double scale_ = 1.0;
    QPointF shift_; // offset less the area's corner
    // What was given since begin.
    std::vector<QPointF> shapeEnds_;
    std::vector<ShapeSet> sets_;
    std::vector<RunReach> runs_;
    // One strip: its layer (kStripWidth columns) and the part drawn on.
    QImage strip_;
    int drawnLeft_ = INT_MAX; // layer columns
    int drawnTop_ = INT_MAX;
    int drawnRight_ = -1;
    int drawnBottom_ = -1;
    std::vector<std::uint8_t> coverage_; // one per strip pixel, 0 outside the shapes in hand
    std::size_t stride_ = 0;             // per row: the strip's width and room for a last group
    // Per row, the columns [from, to] that the shapes in hand may cover.
    std::vector<int> rowFrom_;
    std::vector<int> rowTo_;
    int rowsFrom_ = INT_MAX; // the rows they may cover
    int rowsTo_ = -1;
    std::vector<CapShapes> capShapes_; // of the last few radii
    static Lanes widestAvailable();
    Lanes lanes_ = widestAvailable();
};

} // namespace tovrin::desktop
