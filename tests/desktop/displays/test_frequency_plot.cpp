// The spectrum plot on hand-built spectra: where a click or drag puts the
// cursor, how far the cursor follows a drifting peak, the arrow keys, what
// clears the cursor, a plot too small to draw, and the painted pixels.
#include "desktop/displays/frequency_plot.h"
#include "desktop/displays/theme.h"
#include "frequency_fixture.h"
#include "tests/support/contrast_check.h"
#include "waveform_fixture.h"

#include <QtTest>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// Matches the last bin exactly: bins are 3.90625 Hz apart, as bin 40 at 156.25 Hz shows, so bin
// 128 lies at 500 Hz, the right end of the band.
constexpr double kWholeBandHz = 500.0;
const QColor kCurve(0, 160, 0);
const QColor kCrosshair(0xea, 0xb3, 0x08);

// "40:5 42:2" → bin 40 at 5, bin 42 at 2.
std::map<std::size_t, double> peaksOf(const QString& text) {
    // An item needs its colon, because parts[1] is read without a check. Where a bin is named
    // twice, the later amplitude wins.
    std::map<std::size_t, double> peaks;
    for (const QString& item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        peaks[parts[0].toULong()] = parts[1].toDouble();
    }
    return peaks;
}

// A 400 × 300 plot showing the kilohertz spectrum's whole band, painted.
struct ShownPlot {
    SpectrumPlot plot;
    AmplitudeSpectrumPtr data;
    SpectrumResolution resolution;
    // Used by both feed() and at(). A new value reaches the plot with the next feed(), so set it
    // first and feed afterwards, or at() and the plot disagree about the scale.
    double maxHz = kWholeBandHz;
    int cursorChanges = 0;
    QImage image;

    explicit ShownPlot(const std::map<std::size_t, double>& peaks,
                       SpectrumResolution resolution = SpectrumResolution::Fast, QSize size = QSize(400, 300))
        : resolution(resolution) {
        plot.resize(size);
        // Installed before the first feed(), so a change reported while the first spectrum arrives
        // would be counted too. The lambda holds this, which ties the plot to this object's
        // address.
        plot.setCursorChangedCallback([this] { ++cursorChanges; });
        feed(fixture::kiloHertzSpectrum(peaks));
    }
    // Keeps the spectrum so that at() can turn bins into pixels, then paints once. A null spectrum
    // is allowed here, but at() dereferences data and must not be called after one. The image is
    // not refreshed by clicks or keys, so a test that looks at their effect has to render again.
    void feed(AmplitudeSpectrumPtr spectrum) {
        data = std::move(spectrum);
        plot.setData(data, resolution, kCurve, QString(), maxHz);
        image = testsupport::renderWidget(plot);
    }
    QPoint at(std::size_t bin) const { return fixture::binPoint(plot, *data, maxHz, bin); }
    // dx shifts the pointer in pixels from the bin's own position. The 128 bins share less than
    // 400 px, so a bin takes about 3 px and a shift of 7 px passes over more than two bins.
    void clickBin(std::size_t bin, int dx = 0, Qt::MouseButton button = Qt::LeftButton) {
        fixture::click(plot, at(bin) + QPoint(dx, 0), button);
    }
    std::optional<std::size_t> cursor() const { return plot.cursorBin(); }
};

// A spectrum whose peak has moved to bin peak, with the bin before it
// ratio times lower, so a cursor there sees the peak exceed it by ratio.
AmplitudeSpectrumPtr driftedTo(std::size_t peak, double ratio) {
    // With peak 41 and ratio 1.2, bin 40 holds 0.833 and bin 41 holds 1.0. peak must be at least
    // 1, since the unsigned peak - 1 would wrap at zero.
    return fixture::kiloHertzSpectrum({{peak - 1, 1.0 / ratio}, {peak, 1.0}});
}

} // namespace

// Each test builds its own ShownPlot, drives it with synthetic mouse or key events or with further
// spectra, and compares the cursor bin, the follow state and the number of change callbacks. The
// painting tests read pixels of the rendered image instead.
class SpectrumPlotTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row. The theme is shared by the whole process, so without this the
    // dark row of paintedPixels would carry over into whatever runs next.
    void init() { setTheme(Theme::Light, false); }

    void clickLandsOnTheLargestPeakInReach_data() {
        QTest::addColumn<QString>("peaks");
        QTest::addColumn<int>("clickBin");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("expected");

        // dx moves the pointer, not the peak: +7 puts the pointer to the right and so leaves the
        // peak on its left.
        QTest::newRow("a peak 7 px to the left") << "40:5" << 40 << 7 << 40;
        QTest::newRow("a peak 7 px to the right") << "40:5" << 40 << -7 << 40;
        // Bin 40 is two bins from the pointer, about 6 px, and its 5 beats the 2 directly under
        // the pointer.
        QTest::newRow("the largest in reach, not the bump under the pointer") << "40:5 42:2" << 42 << 0 << 40;
        QTest::newRow("a larger peak 4 bins (over 10 px) away does not reach") << "40:5 44:2" << 44 << 0 << 44;
        // Bins 40 and 42 are equally high and equally far from bin 41, so the 2 px shift alone
        // decides which is nearer.
        QTest::newRow("equal peaks: the nearer above") << "40:5 42:5" << 41 << 2 << 42;
        QTest::newRow("equal peaks: the nearer below") << "40:5 42:5" << 41 << -2 << 40;
    }
    void clickLandsOnTheLargestPeakInReach() {
        QFETCH(QString, peaks);
        QFETCH(int, clickBin);
        QFETCH(int, dx);
        QFETCH(int, expected);
        ShownPlot shown(peaksOf(peaks));
        shown.clickBin(static_cast<std::size_t>(clickBin), dx);
        QCOMPARE(shown.cursor(), std::optional<std::size_t>(static_cast<std::size_t>(expected)));
        QVERIFY(shown.plot.followsPeak());
        // A whole click reports one change, also when the cursor lands on another bin than the one
        // under the pointer.
        QCOMPARE(shown.cursorChanges, 1);
    }

    void dragCarriesTheCursorToThePeakAtTheRelease() {
        ShownPlot shown({{40, 5.0}, {80, 3.0}});
        fixture::sendMouse(shown.plot, QEvent::MouseButtonPress, shown.at(40));
        // The cursor is already placed by the press, before any move or release.
        QCOMPARE(shown.cursor(), std::optional<std::size_t>(40));
        fixture::sendMouse(shown.plot, QEvent::MouseMove, shown.at(80));
        QCOMPARE(shown.cursor(), std::optional<std::size_t>(80));
        // The release is 3 px, about one bin, past the peak. Bin 80 is still in reach, while the
        // higher peak at bin 40 is far outside it.
        fixture::sendMouse(shown.plot, QEvent::MouseButtonRelease, shown.at(80) + QPoint(3, 0));
        QCOMPARE(shown.cursor(), std::optional<std::size_t>(80));
        // Without the button held a move does nothing.
        fixture::sendMouse(shown.plot, QEvent::MouseMove, shown.at(40));
        QCOMPARE(shown.cursor(), std::optional<std::size_t>(80));
    }

    // The peak clicked at bin 40 moves one bin per spectrum, each time
    // exceeding the cursor's bin by ratio.
    void driftingPeakIsFollowedWithinReach_data() {
        QTest::addColumn<SpectrumResolution>("resolution");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("expected");

        const auto fast = SpectrumResolution::Fast;
        const auto high = SpectrumResolution::High;
        // Together with the next row this brackets the Fast threshold: a neighbour 1.2 times as
        // high draws the cursor, one 1.1 times as high does not.
        QTest::newRow("fast follows a 20 % step") << fast << 1.2 << 1 << 41;
        QTest::newRow("fast holds at a 10 % step") << fast << 1.1 << 1 << 40;
        // The peak goes to 41, 42 and 43. The cursor takes the first step, then stays at 41
        // although bin 42 exceeds it by the same 1.2, because reach is counted from the clicked
        // bin 40 and not from the cursor.
        QTest::newRow("fast stops one bin from the click") << fast << 1.2 << 3 << 41;
        // Three steps of 1.06 end at 43, the edge of the reach in High. The last row goes on to a
        // peak at 45 and still expects 43.
        QTest::newRow("high follows a 6 % step") << high << 1.06 << 3 << 43;
        QTest::newRow("high holds at a 4 % step") << high << 1.04 << 1 << 40;
        QTest::newRow("high stops three bins from the click") << high << 1.2 << 5 << 43;
    }
    void driftingPeakIsFollowedWithinReach() {
        QFETCH(SpectrumResolution, resolution);
        QFETCH(double, ratio);
        QFETCH(int, steps);
        QFETCH(int, expected);
        ShownPlot shown({{40, 1.0}}, resolution);
        shown.clickBin(40);
        for (int step = 1; step <= steps; ++step) {
            shown.feed(driftedTo(40 + static_cast<std::size_t>(step), ratio));
        }
        QCOMPARE(shown.cursor(), std::optional<std::size_t>(static_cast<std::size_t>(expected)));
    }

    void arrowKeysStepTheCursor_data() {
        QTest::addColumn<int>("peak");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("follows");

        QTest::newRow("right steps up and stops following") << 40 << int(Qt::Key_Right) << 1 << 41 << false;
        QTest::newRow("left steps down and stops following") << 40 << int(Qt::Key_Left) << 2 << 38 << false;
        // A key press that cannot move the cursor changes nothing at all: the bin stays, following
        // goes on and no callback is made.
        QTest::newRow("right at the last bin stays") << 128 << int(Qt::Key_Right) << 1 << 128 << true;
        QTest::newRow("left at the DC bin stays") << 0 << int(Qt::Key_Left) << 1 << 0 << true;
    }
    void arrowKeysStepTheCursor() {
        QFETCH(int, peak);
        QFETCH(int, key);
        QFETCH(int, presses);
        QFETCH(int, expected);
        QFETCH(bool, follows);
        const auto peakBin = static_cast<std::size_t>(peak);
        ShownPlot shown({{peakBin, 5.0}});
        shown.clickBin(peakBin);
        QCOMPARE(shown.cursor(), std::optional<std::size_t>(peakBin));
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(&shown.plot, static_cast<Qt::Key>(key));
        }
        const auto bin = static_cast<std::size_t>(expected);
        QCOMPARE(shown.cursor(), std::optional<std::size_t>(bin));
        QCOMPARE(shown.plot.followsPeak(), follows);
        // One change comes from the click and one from each press that moved the cursor. Two
        // presses to the left give 3, a press against the end of the band leaves 1.
        QCOMPARE(shown.cursorChanges, 1 + (expected == peak ? 0 : presses));
        if (!follows) {
            // A peak rising next to the stepped cursor no longer draws it.
            shown.feed(fixture::kiloHertzSpectrum({{bin, 1.0}, {bin + 1, 4.0}}));
            QCOMPARE(shown.cursor(), std::optional<std::size_t>(bin));
        }
    }

    // The cursor sits on the peak at bin 40 (156.25 Hz).
    void whatClearsTheCursor_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("cleared");

        QTest::newRow("a right click") << "right click" << true;
        QTest::newRow("a new bin width") << "bin width" << true;
        QTest::newRow("no spectrum") << "null" << true;
        QTest::newRow("a shown maximum below the cursor") << "max 100" << true;
        QTest::newRow("a shown maximum above the cursor") << "max 200" << false;
        QTest::newRow("a new spectrum on the same bins") << "same bins" << false;
    }
    void whatClearsTheCursor() {
        QFETCH(QString, change);
        QFETCH(bool, cleared);
        ShownPlot shown({{40, 5.0}});
        shown.clickBin(40);
        if (change == QLatin1String("right click")) {
            // The click is at bin 60, away from the cursor: a right click clears it from elsewhere
            // too.
            shown.clickBin(60, 0, Qt::RightButton);
        } else if (change == QLatin1String("bin width")) {
            // Bin 160 at 1000 / 1024 Hz per bin is again 156.25 Hz. The peak keeps its frequency,
            // so the changed bin width alone is what clears the cursor.
            shown.feed(fixture::spectrum(1024, 1000.0 / 1024.0, {{160, 5.0}}));
        } else if (change == QLatin1String("null")) {
            shown.feed(nullptr);
        } else if (change.startsWith(QLatin1String("max "))) {
            shown.maxHz = change.mid(4).toDouble();
            // Feeds the same spectrum again, so the shown maximum is the only difference. The
            // cursor at 156.25 Hz falls outside 100 Hz but inside 200 Hz.
            shown.feed(shown.data);
        } else {
            shown.feed(fixture::kiloHertzSpectrum({{40, 5.0}}));
        }
        QCOMPARE(!shown.cursor().has_value(), cleared);
        // The click accounts for the first change. Clearing the cursor is reported as a second
        // one.
        QCOMPARE(shown.cursorChanges, cleared ? 2 : 1);
        if (cleared) {
            QVERIFY(!shown.plot.followsPeak());
        }
    }

    void tooSmallAPlotShowsOnlyTheMessage_data() {
        QTest::addColumn<QSize>("size");
        // Each row makes one dimension too small and leaves the other at its usual size, so either
        // limit is tested by itself.
        QTest::newRow("99 px wide") << QSize(99, 300);
        QTest::newRow("54 px high") << QSize(400, 54);
    }
    void tooSmallAPlotShowsOnlyTheMessage() {
        QFETCH(QSize, size);
        ShownPlot shown({{40, 5.0}}, SpectrumResolution::Fast, size);
        QVERIFY(shown.plot.plotRect().isEmpty());
        // An empty message: nothing but the background.
        const QRgb background = shown.image.pixel(0, 0);
        for (int y = 0; y < shown.image.height(); ++y) {
            for (int x = 0; x < shown.image.width(); ++x) {
                QCOMPARE(shown.image.pixel(x, y), background);
            }
        }
        // Clicks a fixed pixel rather than a bin, because with an empty plot rectangle a bin has
        // no position.
        fixture::click(shown.plot, QPoint(size.width() / 2, size.height() / 2));
        QVERIFY(!shown.cursor());
    }

    void paintedPixels_data() {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }
    void paintedPixels() {
        QFETCH(Theme, theme);
        setTheme(theme, false);
        ShownPlot shown({{40, 5.0}});
        shown.clickBin(40);
        // The click came after the last feed(), so the stored image does not show the cursor yet.
        shown.image = testsupport::renderWidget(shown.plot);
        const QPoint peak = shown.at(40);

        // Above the peak only the crosshair's ring; left of it its dashed line.
        QVERIFY(fixture::closestDistance(shown.image, peak + QPoint(0, -3), kCrosshair) < 90);
        int amber = 0;
        const QRectF plot = shown.plot.plotRect();
        // Scans the row at the peak's height, starting inside the frame and ending 6 px before the
        // peak so that the ring is not counted as part of the line.
        for (int x = static_cast<int>(plot.left()) + 2; x < peak.x() - 6; ++x) {
            amber += fixture::closestDistance(shown.image, QPoint(x, peak.y()), kCrosshair) < 90 ? 1 : 0;
        }
        // The line is dashed, so more than a quarter of the width is enough: with 100 px left of
        // the peak, more than 25 amber columns. The count is printed on failure.
        QVERIFY2(amber > (peak.x() - plot.left()) / 4, qPrintable(QString::number(amber)));

        // The curve through a smaller peak away from the cursor's lines.
        shown.feed(fixture::kiloHertzSpectrum({{40, 5.0}, {90, 3.0}}));
        QVERIFY(fixture::closestDistance(shown.image, shown.at(90), kCurve) < 90);

        // An empty stretch of the plot: filled in the dark theme only.
        const QPoint empty(static_cast<int>(plot.left() + plot.width() * 0.8), static_cast<int>(plot.top()) + 12);
        const QColor expected = theme == Theme::Dark ? QColor(0x101216) : shown.image.pixelColor(1, 1);
        QCOMPARE(shown.image.pixelColor(empty), expected);
    }
};

// The .moc include has to stay below, because the class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(SpectrumPlotTest)
#include "test_frequency_plot.moc"
