// The lanes' sums and extremes a block's summary takes, against the plain
// loop of their rule (value k in lane k mod 4, the rest after the last whole
// four in lane 0, (s0 + s1) + (s2 + s3)), bit for bit: run at every processor
// level by the test command, so that each copy of the lanes is held to it.
#include "core/value_lanes.h"

#include <QtTest>
#include <bit>
#include <cmath>
#include <vector>

using namespace tovrin;

namespace {

// Values whose sums depend on the order they are added in; `ties` repeats the
// smallest and largest further on, where a later equal value must not win.
std::vector<double> column(int count, double scale, bool ties = false) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(scale / double(i + 3) * (i % 5 == 2 ? -1.0 : 1.0));
    }
    if (ties && count > 8) {
        values[count - 2] = values[2]; // the smallest
        values[count / 3] = values[0]; // the largest
    }
    return values;
}

double plainLanes(const std::vector<double>& values, bool squares, double about) {
    double lanes[4] = {};
    const std::size_t whole = values.size() / 4 * 4;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const double d = values[k] - about;
        const double square = d * d;
        lanes[k < whole ? k % 4 : 0] += squares ? square : values[k];
    }
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

double plainSum(const std::vector<double>& values) { return plainLanes(values, false, 0.0); }
double plainSquares(const std::vector<double>& values, double about) { return plainLanes(values, true, about); }

double meanOf(const std::vector<double>& values) {
    return values.empty() ? 0.0 : plainSum(values) / double(values.size());
}

quint64 bitsOf(double value) { return std::bit_cast<quint64>(value); }

} // namespace

class ValueLanesTest : public QObject {
    Q_OBJECT

private slots:
    void sumsAsThePlainLoop_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("fewer than four") << 3;
        QTest::newRow("one four") << 4;
        QTest::newRow("a four and a rest") << 7;
        QTest::newRow("two fours") << 8;
        QTest::newRow("many, with a rest") << 1003;
    }
    void sumsAsThePlainLoop() {
        QFETCH(int, count);
        const std::vector<double> values = column(count, 1e6);
        const double mean = meanOf(values);
        QCOMPARE(bitsOf(laneSumOf(values.data(), values.size())), bitsOf(plainSum(values)));
        QCOMPARE(bitsOf(laneSquaredDeviationsOf(values.data(), values.size(), mean)),
                 bitsOf(plainSquares(values, mean)));
    }

    void squaredDeviationsOfTwoAsThePlainLoop_data() {
        QTest::addColumn<int>("firstCount");
        QTest::addColumn<int>("secondCount");
        QTest::newRow("both empty") << 0 << 0;
        QTest::newRow("the first empty") << 0 << 13;
        QTest::newRow("equal, whole fours") << 64 << 64;
        QTest::newRow("equal, with a rest") << 421 << 421;
        QTest::newRow("the first shorter") << 7 << 1000;
        QTest::newRow("the second shorter, each with a rest") << 1003 << 5;
    }
    void squaredDeviationsOfTwoAsThePlainLoop() {
        QFETCH(int, firstCount);
        QFETCH(int, secondCount);
        const std::vector<double> first = column(firstCount, 1.0);
        const std::vector<double> second = column(secondCount, 1e6);
        const double firstMean = meanOf(first);
        const double secondMean = meanOf(second);
        const SquaredDeviations both = laneSquaredDeviationsOfTwo(first.data(), first.size(), firstMean,
                                                                  second.data(), second.size(), secondMean);
        QCOMPARE(bitsOf(both.first), bitsOf(plainSquares(first, firstMean)));
        QCOMPARE(bitsOf(both.second), bitsOf(plainSquares(second, secondMean)));
    }

    // Handed on stretch by stretch (whole fours but the last), as a block's
    // summary hands its values on.
    void runningExtremesAsThePlainLoop_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("stretch");
        QTest::addColumn<bool>("ties");
        QTest::newRow("one value") << 1 << 1 << false;
        QTest::newRow("fewer than eight") << 6 << 6 << false;
        QTest::newRow("one pass with a rest") << 1003 << 1003 << false;
        QTest::newRow("stretches of twelve") << 1003 << 12 << false;
        QTest::newRow("equal extremes") << 517 << 517 << true;
        QTest::newRow("equal extremes in stretches of four") << 517 << 4 << true;
    }
    void runningExtremesAsThePlainLoop() {
        QFETCH(int, count);
        QFETCH(int, stretch);
        QFETCH(bool, ties);
        const std::vector<double> values = column(count, 1e3, ties);
        RunningExtremes running;
        for (int from = 0; from < count; from += stretch) {
            running.add(values.data() + from, static_cast<std::uint64_t>(std::min(stretch, count - from)));
        }
        std::uint64_t lowest = 0;
        std::uint64_t highest = 0;
        for (std::uint64_t k = 1; k < values.size(); ++k) {
            lowest = values[k] < values[lowest] ? k : lowest;
            highest = values[k] > values[highest] ? k : highest;
        }
        QCOMPARE(running.count(), quint64(count));
        QCOMPARE(running.extremes().lowest, lowest);
        QCOMPARE(running.extremes().highest, highest);
        QCOMPARE(bitsOf(running.sum()), bitsOf(plainSum(values)));
    }
};

QTEST_APPLESS_MAIN(ValueLanesTest)
#include "test_value_lanes.moc"
