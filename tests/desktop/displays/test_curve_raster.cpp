// The Waveform's curves drawn by the software raster against the same curves
// drawn through QPainter: gaps, holes, over-range pieces, dots, long and
// dense curves, in both themes and at a device pixel ratio of 2. The two
// pictures may differ only along the curves' antialiased edges: where the
// painter's picture is flat (the background, or the inside of a stroke) they
// are the same (within the rounding of blending the curves in one piece), a
// differing pixel differs by a part of a colour step across an edge, and the
// curves leave the same ink.
#include "desktop/displays/over_range.h"
#include "desktop/displays/theme.h"
#include "desktop/displays/waveform.h"
#include "picture_measures.h"
#include "waveform_fixture.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace tovrin::desktop {

// Draws every curve through QPainter instead of the raster.
struct WaveformPaintProbe {
    static void drawThroughPainter(Waveform& waveform, bool on) { waveform.curvesThroughPainter_ = on; }
};

} // namespace tovrin::desktop

using namespace tovrin::desktop;
using namespace testsupport;
using fixture::point;

Q_DECLARE_METATYPE(tovrin::desktop::Theme)

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Curves = std::vector<WaveformSeries>;

// How a paint lands: on its own image, or shifted, cut to a region, on
// opaque pixels, or through a painter at half opacity.
enum class Landing { Whole, Shifted, CutToRectangle, CutToTwoRectangles, OpaqueImage, HalfOpacity };

} // namespace

Q_DECLARE_METATYPE(Curves)
Q_DECLARE_METATYPE(Landing)

namespace {

// Envelope pairs of a slow sine: every second point a bucket's minimum, the
// next its maximum, the peaks over the limits, a gap every 200 points.
Curves denseEnvelopes(int curves, int points, double ripple) {
    Curves list;
    for (int k = 0; k < curves; ++k) {
        WaveformSeries curve = fixture::curve(QStringLiteral("AI%1").arg(k + 1), {}, QColor::fromHsv(k * 45, 200, 200));
        curve.lowLimit = -0.9;
        curve.highLimit = 0.9;
        curve.hasLimits = true;
        for (int i = 0; i < points; ++i) {
            const double t = 10.0 * i / (points - 1);
            const double centre = 0.92 * std::sin(2.0 * std::numbers::pi * (0.3 + 0.05 * k) * t + k);
            const double value = i % 2 == 0 ? centre - ripple : centre + ripple;
            curve.points.push_back(point(t, value, i > 0 && i % 200 == 0 ? 1 : 0,
                                         std::abs(value) > 0.9 ? 1 : 0));
        }
        curve.points[static_cast<std::size_t>(points / 2 + 17)].value = kNaN;
        list.push_back(std::move(curve));
    }
    return list;
}

WaveformSeries limited(WaveformSeries curve, double low, double high) {
    curve.lowLimit = low;
    curve.highLimit = high;
    curve.hasLimits = true;
    return curve;
}

struct Painted {
    QImage image;
    QRect plot; // device pixels
    // Where a time and value landed, in device pixels.
    std::function<QPointF(double, double)> at;
};

constexpr QPoint kShift(23, 11);
const QRegion kRectangle(QRect(150, 40, 200, 200));
const QRegion kTwoRectangles = QRegion(QRect(60, 20, 120, 200)) + QRegion(QRect(260, 90, 180, 150));

// The image's pixels that a landing leaves alone (in the widget's units),
// none for a whole paint. A region is rendered with its bounding corner at
// the image's.
QRegion untouched(Landing landing) {
    const QRegion image(QRect(0, 0, 500, 320));
    switch (landing) {
    case Landing::CutToRectangle:
        return image - kRectangle.translated(-kRectangle.boundingRect().topLeft());
    case Landing::CutToTwoRectangles:
        return image - kTwoRectangles.translated(-kTwoRectangles.boundingRect().topLeft());
    default:
        return {};
    }
}

Painted paint(const Curves& curves, Theme theme, double devicePixelRatio, bool throughPainter,
              Landing landing = Landing::Whole) {
    setTheme(theme, false);
    Waveform waveform;
    WaveformPaintProbe::drawThroughPainter(waveform, throughPainter);
    waveform.resize(500, 320);
    waveform.setYRange(-10.0, 10.0);
    waveform.setSeries(Curves(curves), true, true, 10.0, 10.0, 0.01);
    waveform.ensurePolished();
    const QPoint shift = landing == Landing::Shifted ? kShift : QPoint();
    QImage image((waveform.size() + QSize(shift.x(), shift.y())) * devicePixelRatio,
                 landing == Landing::OpaqueImage ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::white);
    switch (landing) {
    case Landing::Shifted:
        waveform.render(&image, shift);
        break;
    case Landing::CutToRectangle:
        waveform.render(&image, QPoint(), kRectangle);
        break;
    case Landing::CutToTwoRectangles:
        waveform.render(&image, QPoint(), kTwoRectangles);
        break;
    case Landing::HalfOpacity: {
        QPainter painter(&image);
        painter.setOpacity(0.5);
        waveform.render(&painter);
        break;
    }
    default:
        waveform.render(&image);
        break;
    }
    const QRectF plot = waveform.plotRect().translated(shift);
    const Waveform::Range times = waveform.paintedTimeRange();
    const Waveform::Range values = waveform.paintedYRange();
    const auto at = [=](double t, double v) {
        return QPointF(plot.x() + (t - times.first) / (times.second - times.first) * plot.width(),
                       plot.y() + plot.height() - (v - values.first) / (values.second - values.first) * plot.height()) *
               devicePixelRatio;
    };
    return {image, QRectF(plot.topLeft() * devicePixelRatio, plot.size() * devicePixelRatio).toRect(), at};
}

double inkOf(const QImage& image, const QRect& plot) {
    return inkIn(image, plot, image.pixel(plot.topLeft() + QPoint(2, 2)));
}

// The raster's picture against the painter's: they differ only along the
// curves' antialiased edges, and show as much ink.
void expectSameCurves(const Painted& fromRaster, const Painted& fromPainter) {
    const QImage& raster = fromRaster.image;
    const QImage& painter = fromPainter.image;
    QCOMPARE(raster.size(), painter.size());
    int differing = 0;
    int largest = 0;
    for (int y = 0; y < raster.height(); ++y) {
        for (int x = 0; x < raster.width(); ++x) {
            const int d = channelDifference(raster.pixel(x, y), painter.pixel(x, y));
            if (d == 0) {
                continue;
            }
            ++differing;
            largest = std::max(largest, d);
            // Where the painter's picture is flat, the raster's is the same
            // but for the rounding of putting the curves on in one piece.
            QVERIFY2(d <= 2 || !flatAround(painter, x, y),
                     qPrintable(QStringLiteral("pixel %1,%2 differs by %3 inside a flat area").arg(x).arg(y).arg(d)));
        }
    }
    const double share = static_cast<double>(differing) / (raster.width() * raster.height());
    qInfo("%.3f%% of the pixels differ, by at most %d of 255", 100.0 * share, largest);
    // An edge pixel differs by a part of the step across the edge, never by all of it.
    QVERIFY2(largest <= 160, qPrintable(QString::number(largest)));
    // Each curve shows as much ink: the same widths, the same points.
    const double rasterInk = inkOf(raster, fromPainter.plot);
    const double painterInk = inkOf(painter, fromPainter.plot);
    QVERIFY2(std::abs(rasterInk - painterInk) <= 0.06 * painterInk,
             qPrintable(QStringLiteral("ink %1 against %2").arg(rasterInk).arg(painterInk)));
}

} // namespace

class CurveRasterTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { setTheme(Theme::Light, false); }

    void sameCurvesAsThePainter_data() {
        QTest::addColumn<Curves>("curves");
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<double>("devicePixelRatio");
        const QColor blue(0, 0, 255);
        const Curves gapsAndHoles{fixture::curve(
            QStringLiteral("AI1"),
            {point(1, 2.5), point(2, 2.5), point(3, 2.5, 1), point(4, 6.0), point(5, kNaN), point(6, -4.0),
             point(7, 3.0), point(8, 3.0, 1), point(9, -7.0)},
            blue)};
        const Curves overRange{
            limited(fixture::curve(QStringLiteral("AI1"),
                                   {point(1, -8.0, 0, 1), point(3, 8.0, 0, 1), point(5, 0.0), point(7, 8.0, 0, 1),
                                    point(8, 7.0, 0, 1), point(9, -2.0)},
                                   blue),
                    -4.0, 4.0),
            limited(fixture::curve(QStringLiteral("AI2"), {point(2, 6.0, 0, 1), point(4, 9.0, 0, 1)},
                                   QColor(0, 160, 0)),
                    -5.0, 5.0)};
        const Curves dots{fixture::curve(QStringLiteral("AI1"), {point(2.5, 3.0)}, blue),
                          fixture::curve(QStringLiteral("AI2"), {point(4.2, -2.0, 0, 1), point(6.0, kNaN)},
                                         QColor(0, 160, 0)),
                          fixture::curve(QStringLiteral("AI3"), {point(7.7, 6.5), point(8.1, kNaN), point(8.4, 6.5)},
                                         QColor(200, 0, 200))};
        const Curves steepAndFlat{fixture::curve(
            QStringLiteral("AI1"), {point(0.5, -9.0), point(0.6, 9.0), point(4.0, 8.5), point(4.02, -8.0),
                                    point(9.5, -7.0), point(9.6, 0.0)},
            blue)};
        const Curves dense = denseEnvelopes(8, 1600, 0.012);
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            const char* name = theme == Theme::Light ? "light" : "dark";
            QTest::addRow("gaps and holes, %s", name) << gapsAndHoles << theme << 1.0;
            QTest::addRow("over-range pieces, %s", name) << overRange << theme << 1.0;
            QTest::addRow("dots, %s", name) << dots << theme << 1.0;
            QTest::addRow("steep and flat lines, %s", name) << steepAndFlat << theme << 1.0;
            QTest::addRow("8 dense envelopes, %s", name) << dense << theme << 1.0;
        }
        QTest::newRow("over-range pieces at twice the pixels") << overRange << Theme::Light << 2.0;
        QTest::newRow("dots at twice the pixels") << dots << Theme::Dark << 2.0;
        QTest::newRow("8 dense envelopes at twice the pixels") << dense << Theme::Light << 2.0;
    }

    void sameCurvesAsThePainter() {
        QFETCH(Curves, curves);
        QFETCH(Theme, theme);
        QFETCH(double, devicePixelRatio);
        const Painted fromRaster = paint(curves, theme, devicePixelRatio, false);
        const Painted fromPainter = paint(curves, theme, devicePixelRatio, true);
        expectSameCurves(fromRaster, fromPainter);
    }

    // Where a curve turns back (every minimum and maximum of an envelope),
    // the round ends of both strokes meet past the tip, and the painter
    // puts both on: the raster's tip carries the same ink, whether the
    // strokes on either side are steep or flat, and a stroke that starts
    // after a gap keeps its own round end. Only the round ends reach the
    // whole pixel rows past the tip, so their ink there is compared; dropping
    // the second end at a turn halves it.
    void turnsKeepTheirRoundEnds_data() {
        QTest::addColumn<Curves>("curves");
        QTest::addColumn<QPointF>("tip");     // time, value
        QTest::addColumn<double>("direction"); // -1: the tip is a peak (past it is up), 1: a valley
        const QColor blue(0, 0, 255);
        const auto spike = [&](std::vector<tovrin::SeriesPoint> points) {
            return Curves{fixture::curve(QStringLiteral("AI1"), std::move(points), blue)};
        };
        QTest::newRow("peak between steep strokes")
            << spike({point(4.9, -6.0), point(5.0, 6.03), point(5.1, -6.0)}) << QPointF(5.0, 6.03) << -1.0;
        QTest::newRow("valley between steep strokes")
            << spike({point(4.9, 6.0), point(5.0, -6.03), point(5.1, 6.0)}) << QPointF(5.0, -6.03) << 1.0;
        QTest::newRow("peak after a flat stroke")
            << spike({point(2.0, 4.0), point(5.0, 6.03), point(5.05, -6.0)}) << QPointF(5.0, 6.03) << -1.0;
        QTest::newRow("peak before a flat stroke")
            << spike({point(4.95, -6.0), point(5.0, 6.03), point(8.0, 4.0)}) << QPointF(5.0, 6.03) << -1.0;
        QTest::newRow("a steep stroke after a gap, turning back from the previous one's height")
            << spike({point(4.9, -6.0), point(5.0, 6.03), point(5.2, 6.03, 1), point(5.3, -6.0)})
            << QPointF(5.2, 6.03) << -1.0;
    }

    void turnsKeepTheirRoundEnds() {
        QFETCH(Curves, curves);
        QFETCH(QPointF, tip);
        QFETCH(double, direction);
        const Painted fromRaster = paint(curves, Theme::Light, 1.0, false);
        const Painted fromPainter = paint(curves, Theme::Light, 1.0, true);
        expectSameCurves(fromRaster, fromPainter);
        if (QTest::currentTestFailed()) {
            return;
        }
        // The whole pixel rows past the tip, a few columns either side.
        const QPointF centre = fromPainter.at(tip.x(), tip.y());
        constexpr int reach = 2;
        const int x = static_cast<int>(std::floor(centre.x()));
        const int y = static_cast<int>(std::floor(centre.y()));
        const QRect beyond = direction < 0.0 ? QRect(QPoint(x - reach, y - reach), QPoint(x + reach, y - 1))
                                             : QRect(QPoint(x - reach, y + 1), QPoint(x + reach, y + reach));
        const QRgb background = fromPainter.image.pixel(fromPainter.plot.topLeft() + QPoint(2, 2));
        const double painterInk = inkIn(fromPainter.image, beyond, background);
        const double rasterInk = inkIn(fromRaster.image, beyond, background);
        qInfo("ink past the tip: raster %.0f, painter %.0f", rasterInk, painterInk);
        QVERIFY(painterInk > 0.0);
        QVERIFY2(std::abs(rasterInk - painterInk) <= 0.3 * painterInk,
                 qPrintable(QStringLiteral("ink %1 against %2").arg(rasterInk).arg(painterInk)));
    }

    // Where the painter draws on an image's own pixels the curves are blended
    // straight onto them, else through the painter: either way the picture
    // is the painter's, wherever the widget lands, and what a paint cut to a
    // region leaves alone stays as it was.
    void sameCurvesWhereverThePaintLands_data() {
        QTest::addColumn<Landing>("landing");
        QTest::addColumn<double>("devicePixelRatio");
        QTest::newRow("shifted on the image") << Landing::Shifted << 1.0;
        QTest::newRow("shifted at twice the pixels") << Landing::Shifted << 2.0;
        QTest::newRow("cut to a rectangle") << Landing::CutToRectangle << 1.0;
        QTest::newRow("cut to a rectangle at twice the pixels") << Landing::CutToRectangle << 2.0;
        QTest::newRow("cut to two rectangles") << Landing::CutToTwoRectangles << 1.0;
        QTest::newRow("opaque image") << Landing::OpaqueImage << 1.0;
        QTest::newRow("through a painter at half opacity") << Landing::HalfOpacity << 1.0;
    }

    void sameCurvesWhereverThePaintLands() {
        QFETCH(Landing, landing);
        QFETCH(double, devicePixelRatio);
        Curves curves = denseEnvelopes(2, 400, 0.05);
        const Curves overAndDots{
            limited(fixture::curve(QStringLiteral("AI3"),
                                   {point(1, -8.0, 0, 1), point(3, 8.0, 0, 1), point(5, 0.0), point(7, 8.0, 0, 1)},
                                   QColor(0, 0, 255)),
                    -4.0, 4.0),
            fixture::curve(QStringLiteral("AI4"), {point(4.4, 6.0), point(4.6, kNaN)}, QColor(200, 0, 200))};
        curves.insert(curves.end(), overAndDots.begin(), overAndDots.end());
        const Painted fromRaster = paint(curves, Theme::Light, devicePixelRatio, false, landing);
        const Painted fromPainter = paint(curves, Theme::Light, devicePixelRatio, true, landing);
        expectSameCurves(fromRaster, fromPainter);
        if (QTest::currentTestFailed()) {
            return;
        }
        const QRgb white = qRgb(255, 255, 255);
        for (const QRect& rect : untouched(landing)) {
            const QRect pixels = QRectF(QPointF(rect.topLeft()) * devicePixelRatio,
                                        QSizeF(rect.size()) * devicePixelRatio).toRect();
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                for (int x = pixels.left(); x <= pixels.right(); ++x) {
                    QVERIFY2(fromRaster.image.pixel(x, y) == white,
                             qPrintable(QStringLiteral("pixel %1,%2 outside the region was drawn on").arg(x).arg(y)));
                }
            }
        }
    }
};

QTEST_MAIN(CurveRasterTest)
#include "test_curve_raster.moc"
