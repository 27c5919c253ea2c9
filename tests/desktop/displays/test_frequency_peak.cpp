// The bin rules of the spectrum display on hand-made amplitudes: the last bin
// a shown maximum admits, the main peak, the peak a pointer picks and the
// one-bin step of a followed peak.
#include "desktop/displays/frequency_peak.h"

#include <QtTest>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// A one-sided spectrum of N points has N / 2 + 1 bins, so the window size is worked back from the
// count: 129 bins give 256. No bins would give -2, hence the separate case.
AmplitudeSpectrum bins(const QVector<double>& amplitudes, double binWidthHz = 1.0) {
    AmplitudeSpectrum spectrum;
    spectrum.binWidthHz = binWidthHz;
    spectrum.amplitudes.assign(amplitudes.begin(), amplitudes.end());
    spectrum.windowSize = amplitudes.isEmpty() ? 0 : 2 * (amplitudes.size() - 1);
    return spectrum;
}

// The pointer and follow rules take bare amplitudes as a std::vector, while the data tables hold
// QVector.
std::vector<double> vectorOf(const QVector<double>& amplitudes) {
    return {amplitudes.begin(), amplitudes.end()};
}

} // namespace

// The functions under test are plain calculations on amplitudes and bin numbers, so the tests need
// no widget: each row gives the input and the one bin that must come back.
class SpectrumPeakTest : public QObject {
    Q_OBJECT

private slots:
    void lastBinsOfAShownMaximum_data() {
        QTest::addColumn<int>("binCount");
        QTest::addColumn<double>("binWidthHz");
        QTest::addColumn<double>("maxHz");
        QTest::addColumn<int>("cursorLast");
        QTest::addColumn<int>("paintedLast");

        const double kilohertz256 = 1000.0 / 256.0;
        // 100 / 3.90625 = 25.6. The cursor may go to bin 25, the last one inside the limit, while
        // painting goes on to bin 26 so that the curve reaches the edge of the plot.
        QTest::newRow("limit between bins") << 129 << kilohertz256 << 100.0 << 25 << 26;
        QTest::newRow("whole band") << 129 << kilohertz256 << 500.0 << 128 << 128;
        // In floating point 0.3 / 0.1 comes out just below 3, and cutting off the fraction would
        // lose the bin that lies exactly on the limit.
        QTest::newRow("a multiple of the bin width that rounds low") << 11 << 0.1 << 0.3 << 3 << 3;
        // The division gives 256, which is held to the last bin there is, 128.
        QTest::newRow("beyond the last bin") << 129 << kilohertz256 << 1000.0 << 128 << 128;
        QTest::newRow("nothing shown") << 129 << kilohertz256 << 0.0 << 0 << 0;
        // Without bins the answer is 0, not the wrapped value that an unsigned count minus one
        // would give.
        QTest::newRow("no bins") << 0 << kilohertz256 << 500.0 << 0 << 0;
    }
    void lastBinsOfAShownMaximum() {
        QFETCH(int, binCount);
        QFETCH(double, binWidthHz);
        QFETCH(double, maxHz);
        QFETCH(int, cursorLast);
        QFETCH(int, paintedLast);
        const AmplitudeSpectrum spectrum = bins(QVector<double>(binCount, 1.0), binWidthHz);
        QCOMPARE(lastCursorBin(spectrum, maxHz), static_cast<std::size_t>(cursorLast));
        QCOMPARE(lastPaintedBin(spectrum, maxHz), static_cast<std::size_t>(paintedLast));
    }

    // Bin width 1 Hz, so maxHz counts bins.
    void mainPeak_data() {
        QTest::addColumn<QVector<double>>("amplitudes");
        QTest::addColumn<double>("maxHz");
        QTest::addColumn<int>("peak"); // -1: none

        QTest::newRow("DC largest, peak still from bin 1") << QVector<double>{9, 1, 3, 2} << 3.0 << 2;
        QTest::newRow("equal maxima give the lower bin") << QVector<double>{0, 1, 5, 2, 5} << 4.0 << 2;
        QTest::newRow("the limit cuts a larger bin off") << QVector<double>{0, 1, 3, 2, 9} << 3.0 << 2;
        QTest::newRow("the limit's own bin counts") << QVector<double>{0, 1, 3, 2, 9} << 4.0 << 4;
        QTest::newRow("all zero above DC: no peak") << QVector<double>{4, 0, 0, 0} << 3.0 << -1;
        // A slow signal leaks from DC into the first bins: falling from DC is
        // no peak, a rise at bin 1 is.
        QTest::newRow("the slope down from DC: no peak") << QVector<double>{9, 5, 2, 1} << 3.0 << -1;
        QTest::newRow("a rise at bin 1 is a peak") << QVector<double>{1, 5, 2, 1} << 3.0 << 1;
        // Bins 1 and 2 fall from DC and are passed over. Bin 3 rises from 2 to 4 and is the peak,
        // although bin 1 holds the larger value 5.
        QTest::newRow("past the slope, the first rise") << QVector<double>{9, 5, 2, 4, 1} << 4.0 << 3;
        // 0.5 Hz is less than one bin width, so DC alone is in range, and DC does not count as a
        // peak.
        QTest::newRow("only the DC bin in range") << QVector<double>{5, 1} << 0.5 << -1;
        QTest::newRow("a lone DC bin") << QVector<double>{5} << 10.0 << -1;
    }
    void mainPeak() {
        QFETCH(QVector<double>, amplitudes);
        QFETCH(double, maxHz);
        QFETCH(int, peak);
        const std::optional<std::size_t> found = mainPeakBin(bins(amplitudes), maxHz);
        // Compared before the value is read, so a row with -1 passes when nothing is found and an
        // unexpected peak fails here.
        QCOMPARE(found.has_value(), peak >= 0);
        if (found) {
            QCOMPARE(*found, static_cast<std::size_t>(peak));
        }
    }

    void pointerPicksTheLargestBinInReach_data() {
        QTest::addColumn<QVector<double>>("amplitudes");
        QTest::addColumn<double>("pointer");
        QTest::addColumn<double>("radius");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("expected");

        // A radius of 1.5 around 2.0 covers bins 1 to 3, so the 8 on bin 3 wins and the 9 on bin 7
        // is out of reach. Around 5.0 a radius of 2.0 covers 3 to 7 and finds the 9, unless the
        // last bin is 6.
        const QVector<double> twoPeaks{0, 1, 2, 8, 2, 1, 0, 9};
        QTest::newRow("largest in reach, not the larger beyond") << twoPeaks << 2.0 << 1.5 << 7 << 3;
        QTest::newRow("reach grows to the larger one") << twoPeaks << 5.0 << 2.0 << 7 << 7;
        QTest::newRow("reach stops at the last bin") << twoPeaks << 5.0 << 2.0 << 6 << 3;

        // The two equal bins are 1 and 4. From 3.4 they are 2.4 and 0.6 away, so 4 wins; from 2.4
        // they are 1.4 and 1.6 away, so 1 wins; from 2.5 both are 1.5 away and the lower is taken.
        const QVector<double> twins{0, 5, 0, 0, 5, 0};
        QTest::newRow("equal bins: the one nearer above") << twins << 3.4 << 2.5 << 5 << 4;
        QTest::newRow("equal bins: the one nearer below") << twins << 2.4 << 2.5 << 5 << 1;
        QTest::newRow("equal bins at equal distance: the lower") << twins << 2.5 << 2.5 << 5 << 1;
        QTest::newRow("flat: the bin under the pointer") << QVector<double>(8, 1.0) << 4.2 << 1.0 << 7 << 4;
        // The reach would begin at -1 and is cut off at bin 0. DC can be picked by the pointer,
        // although it is no main peak.
        QTest::newRow("pointer at the left edge") << QVector<double>{7, 1, 0} << 0.0 << 1.0 << 2 << 0;
    }
    void pointerPicksTheLargestBinInReach() {
        QFETCH(QVector<double>, amplitudes);
        QFETCH(double, pointer);
        QFETCH(double, radius);
        QFETCH(int, last);
        QFETCH(int, expected);
        QCOMPARE(nearestPeakBin(vectorOf(amplitudes), pointer, radius, static_cast<std::size_t>(last)),
                 static_cast<std::size_t>(expected));
    }

    // The cursor moves to a neighbour that is higher by more than a set share, and stays within a
    // set distance of the anchor. Fast needs more than 15 % and allows one bin from the anchor;
    // high needs more than 5 % and allows three. The anchor stays where it was while the cursor
    // moves, which keeps a followed peak from drifting away step by step.
    void followedPeakMovesOneBinWithinReach_data() {
        QTest::addColumn<QVector<double>>("amplitudes");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("last");
        QTest::addColumn<SpectrumResolution>("resolution");
        QTest::addColumn<int>("expected");

        const auto fast = SpectrumResolution::Fast;
        const auto high = SpectrumResolution::High;
        QTest::newRow("fast: a neighbour 16 % higher draws it")
            << QVector<double>{1, 1, 1, 1, 1.16, 1, 1, 1} << 3 << 3 << 7 << fast << 4;
        QTest::newRow("fast: 15 % is not enough")
            << QVector<double>{1, 1, 1, 1, 1.15, 1, 1, 1} << 3 << 3 << 7 << fast << 3;
        QTest::newRow("fast: down as well as up")
            << QVector<double>{1, 1, 2, 1, 1, 1, 1, 1} << 3 << 3 << 7 << fast << 2;
        QTest::newRow("fast: not two bins from the anchor")
            << QVector<double>{1, 1, 1, 1, 1, 5, 1, 1} << 4 << 3 << 7 << fast << 4;
        QTest::newRow("high: a neighbour 6 % higher draws it")
            << QVector<double>{1, 1, 1, 1, 1.06, 1, 1, 1} << 3 << 3 << 7 << high << 4;
        QTest::newRow("high: 5 % is not enough")
            << QVector<double>{1, 1, 1, 1, 1.05, 1, 1, 1} << 3 << 3 << 7 << high << 3;
        QTest::newRow("high: the third bin from the anchor")
            << QVector<double>{1, 1, 1, 1, 1, 1, 2, 1} << 5 << 3 << 7 << high << 6;
        QTest::newRow("high: not the fourth")
            << QVector<double>{1, 1, 1, 1, 1, 1, 1, 2} << 6 << 3 << 7 << high << 6;
        // The 5 on bin 5 lies within reach of the anchor but two bins from the cursor, so this
        // call goes no further than bin 4, whose 1.2 is enough to draw it.
        QTest::newRow("one bin per spectrum towards a jump")
            << QVector<double>{1, 1, 1, 1, 1.2, 5, 1, 1} << 3 << 3 << 7 << high << 4;
        // Bin 4 is far higher, but the last shown bin is 3, so the cursor stays in view.
        QTest::newRow("not past the shown range")
            << QVector<double>{1, 1, 1, 1, 5, 1, 1, 1} << 3 << 3 << 3 << fast << 3;
        // Bin 0 has no lower neighbour, and the unsigned index must not be taken below zero to
        // look for one.
        QTest::newRow("from the DC bin") << QVector<double>{1, 2, 1, 1} << 0 << 0 << 3 << fast << 1;
    }
    void followedPeakMovesOneBinWithinReach() {
        QFETCH(QVector<double>, amplitudes);
        QFETCH(int, cursor);
        QFETCH(int, anchor);
        QFETCH(int, last);
        QFETCH(SpectrumResolution, resolution);
        QFETCH(int, expected);
        QCOMPARE(followedPeakBin(vectorOf(amplitudes), static_cast<std::size_t>(cursor),
                                 static_cast<std::size_t>(anchor), static_cast<std::size_t>(last), resolution),
                 static_cast<std::size_t>(expected));
    }
};

// Runs without an application object, so a test added here must not rely on widgets or an event
// loop.
QTEST_APPLESS_MAIN(SpectrumPeakTest)
#include "test_frequency_peak.moc"
