// What the Waveform paints, checked at known pixels: over-range parts split
// at the limit crossings, gaps and holes, lone points, long zigzags, the
// waiting text, and readable texts in both themes.
#include "core/language.h"
#include "desktop/displays/over_range.h"
#include "desktop/displays/theme.h"
#include "desktop/displays/waveform.h"
#include "gesture_fixture.h"
#include "waveform_fixture.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace tovrin::desktop {

// Paints the fixed part of every paint (backgrounds, value grid and labels)
// afresh, as without the image kept of it.
struct WaveformPaintProbe {
    // Nothing here clears the flag again, so a waveform it was set on serves as the reference and
    // can't be used to test what is kept.
    static void paintChromeAfresh(Waveform& waveform) { waveform.chromeUncached_ = true; }
};

} // namespace tovrin::desktop

using namespace tovrin::desktop;
using fixture::point;

namespace {

// What changes between two paints of one waveform.
enum class Change { Theme, Size, ValueRange, Language, PlotBackground, Font, DevicePixelRatio, TimeWindow };

// Pure blue is far from the over-range red and the white plot, so a blended edge pixel is not
// easily taken for another colour.
const QColor kCurve(0, 0, 255);
// Taken from the constant the program itself defines, so the probes follow a change of that red.
const QColor kRed = QColor(QLatin1String(overRangeColor));
const QColor kPlotBackground(Qt::white);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A live waveform showing [0, 10] s and [-10, 10] in value.
struct PaintedWaveform {
    Waveform waveform;
    QImage image;

    // Range and data must be set before the one paint, since the image is not renewed later. The
    // waveform is kept beside the image because at() needs its layout to turn time and value into
    // a pixel.
    explicit PaintedWaveform(std::vector<WaveformSeries> curves, QSize size = QSize(400, 300)) {
        waveform.resize(size);
        waveform.setYRange(-10.0, 10.0);
        waveform.setSeries(std::move(curves), true, true, 10.0, 10.0, 0.01);
        image = testsupport::renderWidget(waveform);
    }
    QPoint at(double t, double v) const { return fixture::pixelAt(waveform, t, v); }
    // 'C' curve colour, 'R' over-range red, 'B' neither (the background).
    char inkAt(double t, double v) const {
        static const char names[] = {'C', 'R'};
        // inkNear() answers with an index into the colours listed here, or a negative number if
        // none is near. The letters in names must therefore stand in the same order as the
        // colours.
        const int ink = fixture::inkNear(image, at(t, v), {kCurve, kRed});
        return ink < 0 ? 'B' : names[ink];
    }
};

// Makes one change and does not paint. Theme and language belong to the whole application, so they
// outlast the waveform and are put back by init() and cleanup(). The switch has no default, which
// lets a compiler warn about a Change that is not handled.
void apply(Waveform& waveform, Change change) {
    switch (change) {
    case Change::Theme:
        setTheme(Theme::Dark, false);
        // setTheme() alone changes the application's theme; this call has the existing waveform
        // take it up.
        waveform.applyTheme();
        break;
    case Change::Size:
        waveform.resize(560, 330);
        break;
    case Change::ValueRange:
        waveform.setYRange(-250.0, 250.0);
        break;
    case Change::Language:
        // Nothing is called on the waveform itself, so it has to notice by other means that its
        // kept labels are in the old language.
        installLanguage(QCoreApplication::instance(), QStringLiteral("en"));
        break;
    case Change::PlotBackground:
        waveform.setPlotBackground(QColor(0x20, 0x30, 0x40));
        break;
    case Change::Font: {
        QFont font = waveform.font();
        font.setPixelSize(17);
        waveform.setFont(font);
        break;
    }
    case Change::DevicePixelRatio:
        break; // the next paint's image has twice the pixels
    case Change::TimeWindow:
        waveform.setDisplaySeconds(5.0);
        break;
    }
}

// Paints into an image of size times ratio pixels: 500 × 300 at a ratio of 2 gives 1000 × 600.
// With the ratio set on the image, the painter still works in the widget's own coordinates.
QImage renderAt(Waveform& waveform, double devicePixelRatio) {
    QImage image(waveform.size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage holds uninitialised memory. Without the fill, a pixel the widget leaves alone
    // or only blends over could differ between two otherwise equal paints.
    image.fill(Qt::white);
    waveform.render(&image);
    return image;
}

} // namespace

// Needed to carry Change through addColumn() and QFETCH, and placed here because the macro must
// stand at global scope.
Q_DECLARE_METATYPE(Change)

class WaveformPaintTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after each row, even a failed one, so a row that
    // turns the theme dark or the language English can't affect the next. The waiting texts below
    // are expected in Chinese and rely on that.
    void init() { setTheme(Theme::Light, false); }
    void cleanup() { installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN")); }

    // The backgrounds, the value grid and the value labels are kept between
    // paints: after any change, the paint is what a waveform that never
    // kept them paints, and the change shows.
    void keptChromeFollowsEveryChange_data() {
        QTest::addColumn<Change>("change");
        QTest::newRow("theme") << Change::Theme;
        QTest::newRow("size") << Change::Size;
        QTest::newRow("value range") << Change::ValueRange;
        QTest::newRow("language") << Change::Language;
        QTest::newRow("plot background") << Change::PlotBackground;
        QTest::newRow("font") << Change::Font;
        QTest::newRow("device pixel ratio") << Change::DevicePixelRatio;
        QTest::newRow("time window") << Change::TimeWindow;
    }
    void keptChromeFollowsEveryChange() {
        QFETCH(Change, change);
        const double ratio = change == Change::DevicePixelRatio ? 2.0 : 1.0;
        // One recipe for both waveforms, so that the way they paint their fixed part is the only
        // difference left between them.
        const auto prepare = [](Waveform& waveform) {
            waveform.resize(500, 300);
            waveform.setYRange(-10.0, 10.0);
            waveform.setSeries(
                {fixture::curve(QStringLiteral("AI1"), {point(1, -3), point(5, 4), point(9, 1)}, kCurve)}, true,
                true, 10.0, 10.0, 0.01);
            // Settles style and font now, so that the first paint and the later ones start from
            // the same state.
            waveform.ensurePolished();
        };
        Waveform kept;
        prepare(kept);
        const QImage before = renderAt(kept, 1.0);
        // A second paint with nothing changed has to match the first to the pixel, which shows
        // that using the kept image alters nothing.
        QCOMPARE(renderAt(kept, 1.0), before); // from what was kept
        apply(kept, change);
        const QImage after = renderAt(kept, ratio);

        Waveform fresh;
        // Set before the first paint, so this waveform has no kept image from before the change
        // that could hide an error.
        WaveformPaintProbe::paintChromeAfresh(fresh);
        prepare(fresh);
        // For theme and language this repeats a setting already in force. For the others it is the
        // first time this waveform sees the change.
        apply(fresh, change);
        QCOMPARE(after, renderAt(fresh, ratio));
        // Guards against a change without visible effect, for which the comparison above would
        // prove little. The image is scaled back first, because images of different sizes are
        // unequal whatever they show.
        QVERIFY(after.scaled(before.size()) != before);
    }

    // One segment from t = 2 to t = 8; the probes are values along it.
    void overRangePartsSwitchAtTheLimits_data() {
        QTest::addColumn<double>("startValue");
        QTest::addColumn<bool>("startOver");
        QTest::addColumn<double>("endValue");
        QTest::addColumn<bool>("endOver");
        QTest::addColumn<bool>("hasLimits");
        QTest::addColumn<QVector<double>>("probes");
        QTest::addColumn<QString>("inks");

        // The limits are -4 and 4. The probes at 3.4 and 4.6 on either side of each lie 0.6 away,
        // which keeps them clear of the blended pixels right at the crossing.
        const QVector<double> throughBand{-6.0, -4.6, -3.4, 0.0, 3.4, 4.6, 6.0};
        QTest::newRow("rising through the valid band")
            << -8.0 << true << 8.0 << true << true << throughBand << "RRCCCRR";
        QTest::newRow("falling through the valid band")
            << 8.0 << true << -8.0 << true << true << throughBand << "RRCCCRR";
        // Only one end is over range, so there is one crossing, at 4: the line is in the curve
        // colour below it and red above.
        QTest::newRow("normal into over range above the band")
            << 0.0 << false << 8.0 << true << true << QVector<double>{2.0, 3.4, 4.6, 6.0} << "CCRR";
        QTest::newRow("over range below the band into normal")
            << -8.0 << true << 0.0 << false << true << QVector<double>{-6.0, -4.6, -3.4, -2.0} << "RRCC";
        // The end point is flagged over range, but without limits there is no known place to
        // split, so the whole segment keeps the curve colour.
        QTest::newRow("without limits the curve colour stays")
            << 0.0 << false << 8.0 << true << false << QVector<double>{2.0, 3.4, 4.6, 6.0} << "CCCC";
        // With both ends flagged and no limits the segment is red throughout, even at 0, where the
        // row with limits shows the curve colour.
        QTest::newRow("both over range without limits")
            << -8.0 << true << 8.0 << true << false << QVector<double>{-6.0, 0.0, 6.0} << "RRR";
        // Both ends lie above the upper limit, so the segment does not cross the band and has no
        // normal part.
        QTest::newRow("both over range on one side") << 5.0 << true << 8.0 << true << true
                                                     << QVector<double>{5.6, 7.4} << "RR";
    }
    void overRangePartsSwitchAtTheLimits() {
        QFETCH(double, startValue);
        QFETCH(bool, startOver);
        QFETCH(double, endValue);
        QFETCH(bool, endOver);
        QFETCH(bool, hasLimits);
        QFETCH(QVector<double>, probes);
        QFETCH(QString, inks);
        WaveformSeries curve = fixture::curve(QStringLiteral("AI1"), {point(2, startValue, 0, startOver ? 1 : 0),
                                                                      point(8, endValue, 0, endOver ? 1 : 0)},
                                              kCurve);
        // Set even when hasLimits is false, so the rows without limits show that the flag decides
        // and not the numbers.
        curve.lowLimit = -4.0;
        curve.highLimit = 4.0;
        curve.hasLimits = hasLimits;
        const PaintedWaveform painted({curve});
        QString seen;
        for (const double v : probes) {
            // Inverts the straight line to find when it passes v. From 0 to 8, v = 3.4 gives t = 2
            // + 3.4 / 8 · 6 = 4.55. Start and end value must differ, or this divides by zero.
            const double t = 2.0 + (v - startValue) / (endValue - startValue) * 6.0;
            // One letter per probe, so a failure shows the whole pattern along the line at once.
            seen.append(QLatin1Char(painted.inkAt(t, v)));
        }
        QCOMPARE(seen, inks);
    }

    // A level line at 2.5 (between grid lines) through t = 1 … 5.
    void gapsAndHolesLeaveTheLineOpen_data() {
        QTest::addColumn<QVector<double>>("values"); // at t = 1, 2, 3, 4, 5
        QTest::addColumn<QVector<int>>("gaps");
        QTest::addColumn<QString>("inks"); // at t = 1.5, 2.5, 3.5, 4.5

        QTest::newRow("unbroken") << QVector<double>{2.5, 2.5, 2.5, 2.5, 2.5} << QVector<int>{0, 0, 0, 0, 0}
                                  << "CCCC";
        // The flag on the point at 3 s opens only the piece leading to it, from 2 to 3 s. The line
        // goes on from that point, so the probe at 3.5 s finds ink again.
        QTest::newRow("gap flag") << QVector<double>{2.5, 2.5, 2.5, 2.5, 2.5} << QVector<int>{0, 0, 1, 0, 0}
                                  << "CBCC";
        // A point without a number can't be joined from either side, so both pieces that touch it
        // go: the probes at 2.5 and 3.5 s find background. Infinity below must behave the same.
        QTest::newRow("not a number") << QVector<double>{2.5, 2.5, kNaN, 2.5, 2.5} << QVector<int>{0, 0, 0, 0, 0}
                                      << "CBBC";
        QTest::newRow("infinite") << QVector<double>{2.5, 2.5, INFINITY, 2.5, 2.5} << QVector<int>{0, 0, 0, 0, 0}
                                  << "CBBC";
    }
    void gapsAndHolesLeaveTheLineOpen() {
        QFETCH(QVector<double>, values);
        QFETCH(QVector<int>, gaps);
        QFETCH(QString, inks);
        std::vector<tovrin::SeriesPoint> points;
        for (int i = 0; i < 5; ++i) {
            points.push_back(point(i + 1, values[i], static_cast<std::uint8_t>(gaps[i])));
        }
        const PaintedWaveform painted({fixture::curve(QStringLiteral("AI1"), points, kCurve)});
        QString seen;
        // The probes sit halfway between the points, so each letter tells about one piece of the
        // line and not about a dot at a point.
        for (const double t : {1.5, 2.5, 3.5, 4.5}) {
            seen.append(QLatin1Char(painted.inkAt(t, 2.5)));
        }
        QCOMPARE(seen, inks);
    }

    void lonePointIsAThreePixelDot() {
        const PaintedWaveform painted({fixture::curve(QStringLiteral("AI1"), {point(5, 2.5)}, kCurve)});
        const QPoint centre = painted.at(5, 2.5);
        QVERIFY(fixture::closestDistance(painted.image, centre, kCurve) < 60);
        // The centre has the curve colour while 3 px away in each direction the plot is untouched,
        // which bounds the dot's size from outside. The comparison is exact, so even a faint
        // antialiased edge there would fail.
        for (const QPoint offset : {QPoint(3, 0), QPoint(-3, 0), QPoint(0, 3), QPoint(0, -3)}) {
            QCOMPARE(painted.image.pixelColor(centre + offset), kPlotBackground);
        }
    }

    // A curve of nothing but NaN must paint like one with no points at all. The good curve in both
    // waveforms keeps the plot from being empty, so curves are compared and not two waiting texts.
    // Comparing whole images also catches a stray dot or line elsewhere.
    void curveWithoutFiniteValuesDrawsNothing() {
        const PaintedWaveform withHoles(
            {fixture::curve(QStringLiteral("AI1"), {point(2, 1), point(5, 2.5)}, kCurve),
             fixture::curve(QStringLiteral("AI2"), {point(3, kNaN), point(6, kNaN)}, QColor(0, 200, 0))});
        const PaintedWaveform without({fixture::curve(QStringLiteral("AI1"), {point(2, 1), point(5, 2.5)}, kCurve),
                                       fixture::curve(QStringLiteral("AI2"), {}, QColor(0, 200, 0))});
        QCOMPARE(withHoles.image, without.image);
    }

    // Far past 12000 px of line the curve is drawn aliased in two passes;
    // every point must still be reached.
    void longZigzagReachesEveryPoint() {
        std::vector<tovrin::SeriesPoint> points;
        // The points run from 0.05 to 9.95 s, all inside the window. Their 99 strokes each cross
        // 16 of the 20 units shown, so the line passes 12000 px once a stroke is longer than about
        // 121 px, that is, with a plot higher than about 152 px.
        for (int i = 0; i < 100; ++i) {
            points.push_back(point(0.05 + 0.1 * i, i % 2 == 0 ? -8.0 : 8.0));
        }
        const PaintedWaveform painted({fixture::curve(QStringLiteral("AI1"), points, kCurve)});
        for (const tovrin::SeriesPoint& p : points) {
            QVERIFY2(fixture::closestDistance(painted.image, painted.at(p.time, p.value), kCurve) < 60,
                     qPrintable(QStringLiteral("point at %1 s").arg(p.time)));
        }
        // Between two tips the line passes the middle.
        QCOMPARE(painted.inkAt(0.1, 0.0), 'C');
    }

    // The first segment falls by 3 per second from 30 at -5 s. It enters the plot through the top
    // at about 1.7 s and leaves through the bottom at about 8.3 s, so clipping is tested above and
    // below as well as in time.
    void curvesStayInsideThePlot() {
        const PaintedWaveform painted(
            {fixture::curve(QStringLiteral("AI1"), {point(-5, 30), point(15, -30), point(20, 0)}, kCurve)});
        // Rounds outwards to whole pixels, so pixels only partly covered by the plot count as
        // inside.
        const QRect plot = painted.waveform.plotRect().toAlignedRect();
        for (int y = 0; y < painted.image.height(); ++y) {
            for (int x = 0; x < painted.image.width(); ++x) {
                // One more pixel of margin is allowed around the plot. Only the exact curve colour
                // counts, so blended pixels are not reported.
                if (!plot.adjusted(-1, -1, 1, 1).contains(x, y) && painted.image.pixelColor(x, y) == kCurve) {
                    QFAIL(qPrintable(QStringLiteral("curve pixel outside the plot at %1,%2").arg(x).arg(y)));
                }
            }
        }
        // Without this, a curve that was not drawn at all would pass the search above.
        QCOMPARE(painted.inkAt(5.0, 0.0), 'C');
    }

    // The deck's waiting message comes first, then the status, then the
    // default. Each case must paint exactly what the expected text alone paints.
    void waitingTextPrecedence_data() {
        // The message and the error are what the waveform is given, shown is the one text it must
        // paint. An error appears inside a longer sentence, so the expected text is not the bare
        // error.
        QTest::addColumn<QString>("waitingMessage");
        QTest::addColumn<QString>("curveError"); // empty: none
        QTest::addColumn<bool>("fed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("waiting message before an error") << "等待设备" << "除数为零" << true << "等待设备";
        QTest::newRow("error before the waiting status") << "" << "除数为零" << true << "运算无效：除数为零";
        QTest::newRow("waiting for samples") << "" << "" << true << "等待采样数据";
        QTest::newRow("never fed") << "" << "" << false << "开始预览以查看波形";
    }
    // Text can't be read back from an image, so the expected one is painted by a second waveform.
    // It receives that text as its waiting message, which takes precedence over everything else.
    void waitingTextPrecedence() {
        QFETCH(QString, waitingMessage);
        QFETCH(QString, curveError);
        QFETCH(bool, fed);
        QFETCH(QString, shown);
        const auto prepare = [&](Waveform& waveform, const QString& message, const QString& error) {
            waveform.resize(400, 300);
            waveform.setWaitingMessage(message);
            // Skipping setSeries() altogether is what makes the never fed case differ from one
            // that is fed but has no usable sample.
            if (fed) {
                auto curves = fixture::curvesEndingAt({1.0});
                // Leaves the curve in place but with nothing to draw, so the waiting text appears.
                curves[0].points[0].value = kNaN;
                curves[0].error = error;
                waveform.setSeries(std::move(curves), true, true, std::nullopt, 1.0, 0.01);
            }
        };
        Waveform actual;
        prepare(actual, waitingMessage, curveError);
        Waveform expected;
        prepare(expected, shown, QString());
        Waveform other;
        prepare(other, shown + QStringLiteral("?"), QString());
        const QImage actualImage = testsupport::renderWidget(actual);
        QCOMPARE(actualImage, testsupport::renderWidget(expected));
        // If no text were painted, the comparison above would hold for any wording. One added
        // character must therefore change the image.
        QVERIFY(actualImage != testsupport::renderWidget(other)); // the text itself is visible
    }

    void textsStandOutInEitherTheme_data() {
        QTest::addColumn<QVector<Theme>>("themes"); // switched in order; the last one is checked
        QTest::addColumn<bool>("fed");
        QTest::addColumn<QColor>("plotBackground");
        QTest::newRow("light") << QVector<Theme>{Theme::Light} << true << QColor(Qt::white);
        QTest::newRow("dark") << QVector<Theme>{Theme::Dark} << true << QColor(Qt::white);
        // Switching back must leave no text colour from the dark theme behind on the light
        // background.
        QTest::newRow("dark then light") << QVector<Theme>{Theme::Dark, Theme::Light} << true << QColor(Qt::white);
        QTest::newRow("light, waiting") << QVector<Theme>{Theme::Light} << false << QColor(Qt::white);
        QTest::newRow("dark, waiting") << QVector<Theme>{Theme::Dark} << false << QColor(Qt::white);
        // A plot colour chosen by the user stays in either theme, so the waiting text has to suit
        // the colour behind it and not the theme alone.
        QTest::newRow("dark, own dark plot, waiting")
            << QVector<Theme>{Theme::Dark} << false << QColor(0x20, 0x30, 0x40);
        QTest::newRow("light, own dark plot, waiting")
            << QVector<Theme>{Theme::Light} << false << QColor(0x20, 0x30, 0x40);
    }
    void textsStandOutInEitherTheme() {
        QFETCH(QVector<Theme>, themes);
        QFETCH(bool, fed);
        QFETCH(QColor, plotBackground);
        Waveform waveform;
        waveform.resize(600, 300);
        waveform.setPlotBackground(plotBackground);
        for (const Theme theme : themes) {
            setTheme(theme, false);
            waveform.applyTheme();
        }
        auto curves = fixture::curvesEndingAt({10.0});
        curves[0].points = {point(0, -3), point(5, 4), point(10, 1)};
        if (!fed) {
            curves[0].points[1].value = kNaN;
            // Reduces the curve to the one point without a value, so that the waiting text is
            // shown. The list holds a copy of the point before the vector's old content is
            // replaced, so assigning from its own element is sound.
            curves[0].points = {curves[0].points[1]};
        }
        waveform.setSeries(std::move(curves), true, true, 10.0, 10.0, 0.01);
        testsupport::renderWidget(waveform); // lays out the plot the areas are taken from
        // The second argument asks for the area of the waiting text too, which exists only when
        // there is nothing to draw.
        const QStringList problems = testsupport::lowContrastTexts(waveform, fixture::paintedTextAreas(waveform, !fed));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void backgroundsFollowTheTheme_data() {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QColor>("plotBackground");
        QTest::addColumn<QColor>("widgetColour");
        QTest::addColumn<QColor>("plotColour");
        QTest::newRow("light") << Theme::Light << QColor(Qt::white) << QColor("#ffffff") << QColor("#ffffff");
        // White counts as the default plot colour and gives way to a dark one in the dark theme,
        // while any other colour, as in the next row, is kept.
        QTest::newRow("dark, default plot") << Theme::Dark << QColor(Qt::white) << QColor("#191c22")
                                            << QColor("#101216");
        QTest::newRow("dark, own plot") << Theme::Dark << QColor("#203040") << QColor("#191c22")
                                        << QColor("#203040");
    }
    void backgroundsFollowTheTheme() {
        QFETCH(Theme, theme);
        QFETCH(QColor, plotBackground);
        QFETCH(QColor, widgetColour);
        QFETCH(QColor, plotColour);
        // Set before the waveform is built, so it starts in this theme and needs no applyTheme().
        setTheme(theme, false);
        Waveform waveform;
        waveform.resize(400, 300);
        waveform.setPlotBackground(plotBackground);
        waveform.setSeries({fixture::curve(QStringLiteral("AI1"), {point(1, 0)})}, true, true, 10.0, 10.0, 0.01);
        const QImage image = testsupport::renderWidget(waveform);
        const QRect plot = waveform.plotRect().toRect();
        QCOMPARE(image.pixelColor(2, 2), widgetColour);
        // Taken 7 px beside the middle, where a vertical grid line may run, and far from the only
        // point, at 1 s.
        QCOMPARE(image.pixelColor(plot.center().x() + 7, plot.top() + 20), plotColour);
    }

    // --- Marks over the curves: crosshair, selection band, replay cursor

    void crosshairMarksTheReadout() {
        Waveform waveform;
        waveform.resize(612, 300);
        waveform.setYRange(-10.0, 10.0);
        // The curve ends at the point that will be clicked, so nothing blue lies to the right of
        // it or below it where the crosshair is probed.
        waveform.setSeries({fixture::curve(QStringLiteral("AI1"), {point(2, 5), point(4, 5)}, kCurve)}, true,
                           true, 10.0, 10.0, 0.01);
        // The click aims at a pixel, so the plot has to be laid out first.
        testsupport::renderWidget(waveform);
        fixture::perform(waveform, fixture::click(4.0));
        const QImage image = testsupport::renderWidget(waveform);
        const QColor amber(0xea, 0xb3, 0x08);
        const QPoint centre = fixture::pixelAt(waveform, 4.0, 5.0);
        // The ring around the point and the dashed lines through it, far from
        // the curve: along the vertical below and the horizontal to the right.
        QVERIFY(fixture::closestDistance(image, centre + QPoint(0, 3), amber) < 60);
        // Antialiased 1.5 px dashes blend with the white plot: look across
        // the line, not along it, so the gaps between dashes stay visible.
        const auto amberAcross = [&](QPoint at, QPoint across) {
            for (const QPoint p : {at - across, at, at + across}) {
                const QColor c = image.pixelColor(p);
                if (std::abs(c.red() - amber.red()) + std::abs(c.green() - amber.green()) +
                        std::abs(c.blue() - amber.blue()) <
                    120) {
                    return true;
                }
            }
            return false;
        };
        int verticalInk = 0;
        int horizontalInk = 0;
        // Starts 20 px out, clear of the ring, and takes 60 steps along each line.
        for (int d = 20; d < 80; ++d) {
            verticalInk += amberAcross(centre + QPoint(0, d), QPoint(1, 0)) ? 1 : 0;
            horizontalInk += amberAcross(centre + QPoint(d, 0), QPoint(0, 1)) ? 1 : 0;
        }
        // More than 20 hits show that there is a line, fewer than 60 that it has gaps. A solid
        // line would score 60.
        QVERIFY2(verticalInk > 20 && verticalInk < 60, qPrintable(QString::number(verticalInk)));
        QVERIFY2(horizontalInk > 20 && horizontalInk < 60, qPrintable(QString::number(horizontalInk)));
    }

    void selectionBandAndReplayCursor() {
        fixture::ReplayWaveform replay;
        replay.select(2.0, 6.0);
        // At 8 s, outside the band from 2 to 6 s, so that its line and the band's ends can be
        // probed apart.
        replay.waveform.setReplayCursor(8.0, QString());
        const QImage image = testsupport::renderWidget(replay.waveform);
        const QRect plot = replay.waveform.plotRect().toRect();
        const int x1 = fixture::xAt(replay.waveform, 2.0);
        const int x2 = fixture::xAt(replay.waveform, 6.0);
        const int y = plot.top() + plot.height() / 8; // between grid lines

        // The band: blue at alpha 35 over the white plot, only between the ends.
        const QColor band = image.pixelColor((x1 + x2) / 2 + 7, y); // beside the tick line at 4 s
        // At alpha 35 a channel drops from 255 by 35 / 255 of its distance to the band colour, so
        // 232 in red stands for a source red of about 87. Two steps either way allow for rounding.
        QVERIFY2(std::abs(band.red() - 232) <= 2 && std::abs(band.green() - 241) <= 2 &&
                     std::abs(band.blue() - 249) <= 2,
                 qPrintable(band.name()));
        QCOMPARE(image.pixelColor(x2 + 30, y), kPlotBackground);
        // Its ends are dashed lines in the edge colour, labelled I and II.
        const QColor edge(0x57, 0x6b, 0x83);
        int edgeInk = 0;
        // Leaves out 30 px at both ends, which keeps the labels at the top out of the count.
        for (int yy = plot.top() + 30; yy < plot.bottom() - 30; ++yy) {
            edgeInk += fixture::closestDistance(image, QPoint(x1, yy), edge) < 120 ? 1 : 0;
        }
        // The loop visits height − 61 rows and fewer than height − 70 may match, so at least 10
        // rows must be gaps. More than 10 must match, or there is no line.
        QVERIFY2(edgeInk > 10 && edgeInk < plot.height() - 70, qPrintable(QString::number(edgeInk)));
        // The labels sit just right of each end at the top of the plot. The second lies outside
        // the band and the first inside it, so both backgrounds are covered.
        QVERIFY(testsupport::textContrast(image, QRect(x1 + 3, plot.y() + 3, 24, 18)) > 3.0);
        QVERIFY(testsupport::textContrast(image, QRect(x2 + 3, plot.y() + 3, 24, 18)) > 3.0);

        // The replay cursor: a dashed amber line.
        const int cx = fixture::xAt(replay.waveform, 8.0);
        int amberInk = 0;
        int gaps = 0;
        for (int yy = plot.top() + 30; yy < plot.bottom() - 30; ++yy) {
            const bool amber =
                fixture::closestDistance(image, QPoint(cx, yy), QColor(0xea, 0xb3, 0x08)) < 120;
            amberInk += amber ? 1 : 0;
            gaps += amber ? 0 : 1;
        }
        // Every row counts as ink or as gap, and needing more than 10 of each rules out both a
        // solid line and an absent one.
        QVERIFY2(amberInk > 10 && gaps > 10, qPrintable(QStringLiteral("%1 %2").arg(amberInk).arg(gaps)));
    }
};

// The tests paint widgets into images, which still needs the application object this main()
// creates.
QTEST_MAIN(WaveformPaintTest)
#include "test_waveform_paint.moc"
