// The curve raster's ways to a stroke's coverage, each pixel's distance
// to the segment (where the processor has the lanes for it, 256-bit or
// 512-bit) and the line scan (which any processor takes), draw the same
// curves: steep and shallow strokes, dots, strokes broken by a gap, strokes
// running far past the layer, two widths, at one and two device pixels per
// unit, whole or cut to a rectangle. The distances' pictures may differ
// from the line scan's only along the strokes' antialiased edges, there by
// at most three eighths of the step across the edge (the two take a slanted
// edge's share of a pixel a little differently), never outside the layer or
// the cut, and they show the same ink (within 5 %: the two round a small
// dot's edge pixels differently). The distances in either width of lanes
// differ by a rounding step at most. Whichever way, a raster's next paint
// starts clean.
#include "desktop/displays/curve_raster.h"
#include "picture_measures.h"

#include <QtTest>
#include <algorithm>
#include <cmath>
#include <vector>

using tovrin::desktop::CurveRaster;
using namespace testsupport;

namespace {

enum class Shapes { Steep, Shallow, Dots, Gap, PastTheLayer };

} // namespace

Q_DECLARE_METATYPE(Shapes)
Q_DECLARE_METATYPE(CurveRaster::Lanes)

namespace {

// The layer lies over these units of the image (the plot), the rest is
// left alone; a cut leaves only the rectangle.
const QRect kLayer(10, 10, 280, 180);
const QRect kCut(40, 30, 170, 120);
constexpr QSize kImage(300, 200);

// The largest channel difference along an edge, of 255: three eighths of
// the step across it (the line scan takes a pixel's share across the line
// of pixels, the distances across the stroke, which differ most at a
// slant and where two strokes' edges meet).
constexpr int kLargestEdgeDifference = 96;

struct Drawn {
    std::vector<std::vector<QLineF>> strokes; // each a set of its own
    std::vector<QPointF> dots;
};

// A polyline's segments through the points, in order.
std::vector<QLineF> through(const std::vector<QPointF>& points) {
    std::vector<QLineF> segments;
    for (std::size_t i = 1; i < points.size(); ++i) {
        segments.emplace_back(points[i - 1], points[i]);
    }
    return segments;
}

Drawn shapesOf(Shapes shapes) {
    Drawn drawn;
    std::vector<QPointF> points;
    switch (shapes) {
    case Shapes::Steep:
        // An envelope's zigzag: every stroke steep, turning back at each end.
        for (int i = 0; i < 60; ++i) {
            points.emplace_back(20.0 + 4.3 * i, i % 2 == 0 ? 25.0 + 0.37 * i : 170.0 - 0.29 * i);
        }
        drawn.strokes.push_back(through(points));
        break;
    case Shapes::Shallow:
        for (int i = 0; i < 40; ++i) {
            points.emplace_back(15.0 + 7.1 * i, 100.0 + 30.0 * std::sin(0.21 * i));
        }
        drawn.strokes.push_back(through(points));
        // Level, nearly level (where the line crosses a row far off the
        // layer), and a gentle slope.
        drawn.strokes.push_back({QLineF(12.0, 40.25, 288.0, 40.25), QLineF(12.0, 120.0, 288.0, 120.0 + 3.0e-7),
                                 QLineF(12.0, 160.5, 288.0, 158.0)});
        break;
    case Shapes::Dots:
        drawn.dots = {QPointF(30.0, 30.0),   QPointF(61.3, 97.8),  QPointF(150.5, 120.25),
                      QPointF(210.0, 180.9), QPointF(289.5, 60.0), QPointF(10.2, 150.0)};
        break;
    case Shapes::Gap: {
        // One curve broken in two: the strokes either side keep their round ends.
        std::vector<QPointF> after;
        for (int i = 0; i < 30; ++i) {
            const QPointF p(20.0 + 8.7 * i, 100.0 + 60.0 * std::sin(0.4 * i));
            (i < 14 ? points : after).push_back(p);
        }
        std::vector<QLineF> segments = through(points);
        const std::vector<QLineF> rest = through(after);
        segments.insert(segments.end(), rest.begin(), rest.end());
        drawn.strokes.push_back(segments);
        break;
    }
    case Shapes::PastTheLayer:
        // Far past the layer on every side, and ends just outside it.
        drawn.strokes.push_back({QLineF(-50.0, 100.0, 150.0, -1.0e6), QLineF(150.0, 1.0e6, 160.0, 20.0),
                                 QLineF(-1.0e7, 50.5, 1.0e7, 55.5), QLineF(5.0, 5.0, 295.0, 195.0),
                                 QLineF(280.0, 192.0, 300.0, 150.0), QLineF(8.0, 120.0, 11.0, 60.0)});
        break;
    }
    return drawn;
}

// Draws the shapes onto a white image through the raster.
QImage drawWith(CurveRaster& raster, const Drawn& drawn, double width, double devicePixelRatio, bool cut) {
    QImage image(kImage * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (cut) {
        painter.setClipRect(kCut);
    }
    const QRect area(kLayer.topLeft() * devicePixelRatio, kLayer.size() * devicePixelRatio);
    // (layer coordinates are the image's units, as the plot's are)
    raster.begin(area, devicePixelRatio, QPointF(0.0, 0.0));
    const QRgb colours[] = {qRgb(0, 0, 255), qRgba(200, 0, 120, 200), qRgb(0, 150, 0)};
    std::size_t next = 0;
    for (const std::vector<QLineF>& stroke : drawn.strokes) {
        raster.strokes(stroke.data(), stroke.size(), width, colours[next++ % 3]);
    }
    raster.dots(drawn.dots.data(), drawn.dots.size(), width, colours[next % 3]);
    raster.finish(painter);
    return image;
}

QImage draw(const Drawn& drawn, double width, double devicePixelRatio, bool cut, CurveRaster::Lanes lanes) {
    CurveRaster raster;
    raster.useLanes(lanes);
    return drawWith(raster, drawn, width, devicePixelRatio, cut);
}

// Whether this processor has the lanes.
bool hasLanes(CurveRaster::Lanes lanes) {
    CurveRaster raster;
    raster.useLanes(lanes);
    return raster.lanes() == lanes;
}

const char* nameOf(CurveRaster::Lanes lanes) {
    switch (lanes) {
    case CurveRaster::Lanes::LineScan:
        return "line scan";
    case CurveRaster::Lanes::Wide:
        return "256-bit distances";
    case CurveRaster::Lanes::Widest:
        return "512-bit distances";
    }
    return "";
}

const std::pair<Shapes, const char*> kKinds[] = {{Shapes::Steep, "steep strokes"},
                                                 {Shapes::Shallow, "shallow strokes"},
                                                 {Shapes::Dots, "dots"},
                                                 {Shapes::Gap, "strokes either side of a gap"},
                                                 {Shapes::PastTheLayer, "strokes past the layer"}};

} // namespace

class CurveRasterScansTest : public QObject {
    Q_OBJECT

private slots:
    void distancesDrawWhatTheLineScanDraws_data() {
        QTest::addColumn<Shapes>("shapes");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("devicePixelRatio");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<CurveRaster::Lanes>("lanes");
        for (const auto& [shapes, name] : kKinds) {
            for (const double width : {1.5, 3.0}) {
                for (const double ratio : {1.0, 2.0}) {
                    for (const bool cut : {false, true}) {
                        for (const auto lanes : {CurveRaster::Lanes::Wide, CurveRaster::Lanes::Widest}) {
                            QTest::addRow("%s, %g px wide, %g px per unit%s, %s", name, width, ratio,
                                          cut ? ", cut" : "", nameOf(lanes))
                                << shapes << width << ratio << cut << lanes;
                        }
                    }
                }
            }
        }
    }

    void distancesDrawWhatTheLineScanDraws() {
        QFETCH(Shapes, shapes);
        QFETCH(double, width);
        QFETCH(double, devicePixelRatio);
        QFETCH(bool, cut);
        QFETCH(CurveRaster::Lanes, lanes);
        if (!hasLanes(lanes)) {
            QSKIP("the processor lacks the lanes these distances take");
        }
        const Drawn drawn = shapesOf(shapes);
        const QImage distances = draw(drawn, width, devicePixelRatio, cut, lanes);
        const QImage lines = draw(drawn, width, devicePixelRatio, cut, CurveRaster::Lanes::LineScan);
        // What lies outside the layer (or the cut) stays white in both.
        const QRect inside = (cut ? kCut.intersected(kLayer) : kLayer);
        const QRect insidePixels(inside.topLeft() * devicePixelRatio, inside.size() * devicePixelRatio);
        int largest = 0;
        int differing = 0;
        for (int y = 0; y < lines.height(); ++y) {
            for (int x = 0; x < lines.width(); ++x) {
                if (!insidePixels.contains(x, y)) {
                    QVERIFY2(distances.pixel(x, y) == qRgb(255, 255, 255),
                             qPrintable(QStringLiteral("pixel %1,%2 outside was drawn on").arg(x).arg(y)));
                    continue;
                }
                const int d = channelDifference(distances.pixel(x, y), lines.pixel(x, y));
                if (d == 0) {
                    continue;
                }
                ++differing;
                largest = std::max(largest, d);
                QVERIFY2(
                    !flatAround(lines, x, y),
                    qPrintable(
                        QStringLiteral("pixel %1,%2 differs by %3 inside a flat area").arg(x).arg(y).arg(d)));
            }
        }
        qInfo("%d pixels differ, by at most %d of 255", differing, largest);
        QVERIFY2(largest <= kLargestEdgeDifference, qPrintable(QString::number(largest)));
        const double inkOfDistances = inkIn(distances, distances.rect(), qRgb(255, 255, 255));
        const double inkOfLines = inkIn(lines, lines.rect(), qRgb(255, 255, 255));
        QVERIFY(inkOfLines > 0.0);
        QVERIFY2(std::abs(inkOfDistances - inkOfLines) <= 0.05 * inkOfLines,
                 qPrintable(QStringLiteral("ink %1 against %2").arg(inkOfDistances).arg(inkOfLines)));
    }

    // A raster keeps its strip's coverage and rows' spans from paint to
    // paint, and each paint must leave them clear: after any shapes, whole
    // or cut, a raster's next paint is the picture a new raster draws,
    // either way to the coverage.
    // The distances in 512-bit lanes take the same places and the same
    // steps as in 256-bit lanes, with a more exact reciprocal square root:
    // no pixel may differ by more than the rounding steps of two shapes
    // that meet on it (a row, column or place taken wrong would differ by
    // far more).
    void widestLanesDrawWhatTheWideLanesDraw_data() {
        QTest::addColumn<Shapes>("shapes");
        QTest::addColumn<double>("devicePixelRatio");
        QTest::addColumn<bool>("cut");
        for (const auto& [shapes, name] : kKinds) {
            for (const double ratio : {1.0, 2.0}) {
                for (const bool cut : {false, true}) {
                    QTest::addRow("%s, %g px per unit%s", name, ratio, cut ? ", cut" : "")
                        << shapes << ratio << cut;
                }
            }
        }
    }

    void widestLanesDrawWhatTheWideLanesDraw() {
        QFETCH(Shapes, shapes);
        QFETCH(double, devicePixelRatio);
        QFETCH(bool, cut);
        if (!hasLanes(CurveRaster::Lanes::Widest)) {
            QSKIP("the processor lacks 512-bit lanes");
        }
        const Drawn drawn = shapesOf(shapes);
        const QImage widest = draw(drawn, 1.5, devicePixelRatio, cut, CurveRaster::Lanes::Widest);
        const QImage wide = draw(drawn, 1.5, devicePixelRatio, cut, CurveRaster::Lanes::Wide);
        int largest = 0;
        for (int y = 0; y < wide.height(); ++y) {
            for (int x = 0; x < wide.width(); ++x) {
                largest = std::max(largest, channelDifference(widest.pixel(x, y), wide.pixel(x, y)));
            }
        }
        QVERIFY2(largest <= 2, qPrintable(QString::number(largest)));
        QVERIFY(inkIn(wide, wide.rect(), qRgb(255, 255, 255)) > 0.0);
    }

    // A raster keeps its strip's coverage and rows' spans from paint to
    // paint, and each paint must leave them clear: after any shapes, whole
    // or cut, a raster's next paint is the picture a new raster draws,
    // whichever way to the coverage.
    void nothingIsLeftForTheNextPaint_data() {
        QTest::addColumn<Shapes>("shapes");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<CurveRaster::Lanes>("lanes");
        for (const auto& [shapes, name] : kKinds) {
            if (shapes == Shapes::Gap) {
                continue; // (the next paint's own shapes)
            }
            for (const bool cut : {false, true}) {
                for (const auto lanes :
                     {CurveRaster::Lanes::Widest, CurveRaster::Lanes::Wide, CurveRaster::Lanes::LineScan}) {
                    QTest::addRow("%s%s, %s", name, cut ? ", cut" : "", nameOf(lanes)) << shapes << cut << lanes;
                }
            }
        }
    }

    void nothingIsLeftForTheNextPaint() {
        QFETCH(Shapes, shapes);
        QFETCH(bool, cut);
        QFETCH(CurveRaster::Lanes, lanes);
        if (!hasLanes(lanes)) {
            QSKIP("the processor lacks the lanes these distances take");
        }
        // (the next paint crosses every strip and most rows, uncut)
        const Drawn next = shapesOf(Shapes::Gap);
        CurveRaster used;
        used.useLanes(lanes);
        drawWith(used, shapesOf(shapes), 3.0, 1.0, cut);
        const QImage again = drawWith(used, next, 1.5, 1.0, false);
        CurveRaster fresh;
        fresh.useLanes(lanes);
        const QImage expected = drawWith(fresh, next, 1.5, 1.0, false);
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                QVERIFY2(again.pixel(x, y) == expected.pixel(x, y),
                         qPrintable(QStringLiteral("pixel %1,%2 holds what the last paint left").arg(x).arg(y)));
            }
        }
    }
};

QTEST_MAIN(CurveRasterScansTest)
#include "test_curve_raster_scans.moc"
