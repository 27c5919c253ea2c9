// Whether a curve is short enough to draw antialiased, decided from bounds
// on its pieces' lengths: always the answer of the lengths themselves, at
// any slope and however near the limit.
#include "desktop/displays/waveform_curve_length.h"

#include <QtTest>
#include <cmath>
#include <numbers>

using namespace tovrin::desktop;

namespace {

constexpr double kLimit = 12000.0;

// Pieces at one slope, end to end, whose lengths sum to about `share` of
// the limit at the device pixel ratio.
std::vector<QLineF> pieces(double degrees, int count, double share, double ratio) {
    const double length = share * kLimit / ratio / count;
    const double angle = degrees * std::numbers::pi / 180.0;
    const QPointF step(length * std::cos(angle), length * std::sin(angle));
    std::vector<QLineF> lines;
    QPointF at(0.5, 0.25);
    for (int i = 0; i < count; ++i) {
        lines.emplace_back(at, at + step);
        at += step;
    }
    return lines;
}

} // namespace

class CurveLengthTest : public QObject {
    Q_OBJECT

private slots:
    void boundsGiveTheLengthsAnswer_data() {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("share");
        QTest::addColumn<double>("ratio");
        // Level and steep pieces: the bound is the length.
        for (const double share : {0.9, 1.0 - 1e-12, 1.0, 1.0 + 1e-12, 1.1}) {
            QTest::addRow("level %.13g", share) << 0.0 << 1600 << share << 1.0;
            QTest::addRow("steep %.13g", share) << 90.0 << 1600 << share << 1.0;
        }
        // Where the bound is furthest from the length (22.5°), and diagonal.
        for (const double share : {0.9, 0.93, 0.99, 1.0 - 1e-9, 1.0 + 1e-9, 1.01, 1.07, 1.09}) {
            QTest::addRow("22.5° %.10g", share) << 22.5 << 1600 << share << 1.0;
            QTest::addRow("45° %.10g", share) << 45.0 << 1600 << share << 1.0;
        }
        // The steep envelope of a live curve, at twice the pixels.
        for (const double share : {0.95, 0.999, 1.001, 1.05}) {
            QTest::addRow("82° at 2x %g", share) << 82.0 << 12800 << share << 2.0;
        }
    }
    void boundsGiveTheLengthsAnswer() {
        QFETCH(double, degrees);
        QFETCH(int, count);
        QFETCH(double, share);
        QFETCH(double, ratio);
        const std::vector<QLineF> lines = pieces(degrees, count, share, ratio);
        double bounds = 0.0;
        for (const QLineF& line : lines) {
            bounds += curvelength::bound(line.p1(), line.p2());
        }
        const double length = curvelength::lengthOf(lines);
        QCOMPARE(curvelength::within(bounds, ratio, kLimit, [&] { return length; }),
                 length * ratio <= kLimit);
    }
};

QTEST_MAIN(CurveLengthTest)
#include "test_waveform_curve_length.moc"
