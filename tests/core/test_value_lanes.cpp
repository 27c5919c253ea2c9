// The lanes' sums a block's summary takes: two columns' squared deviations
// taken side by side are each, bit for bit, what the column gives alone.
#include "core/value_lanes.h"

#include <QtTest>
#include <bit>
#include <vector>

using namespace tovrin;

namespace {

// Values whose sums depend on the order they are added in.
std::vector<double> column(int count, double scale) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(scale / double(i + 3) * (i % 5 == 2 ? -1.0 : 1.0));
    }
    return values;
}

double meanOf(const std::vector<double>& values) {
    return values.empty() ? 0.0 : laneSumOf(values.data(), values.size()) / double(values.size());
}

} // namespace

class ValueLanesTest : public QObject {
    Q_OBJECT

private slots:
    void squaredDeviationsOfTwoAsEachAlone_data() {
        QTest::addColumn<int>("firstCount");
        QTest::addColumn<int>("secondCount");
        QTest::newRow("both empty") << 0 << 0;
        QTest::newRow("the first empty") << 0 << 13;
        QTest::newRow("equal, whole fours") << 64 << 64;
        QTest::newRow("equal, with a rest") << 421 << 421;
        QTest::newRow("the first shorter") << 7 << 1000;
        QTest::newRow("the second shorter, each with a rest") << 1003 << 5;
    }
    void squaredDeviationsOfTwoAsEachAlone() {
        QFETCH(int, firstCount);
        QFETCH(int, secondCount);
        const std::vector<double> first = column(firstCount, 1.0);
        const std::vector<double> second = column(secondCount, 1e6);
        const double firstMean = meanOf(first);
        const double secondMean = meanOf(second);
        const SquaredDeviations both = laneSquaredDeviationsOfTwo(first.data(), first.size(), firstMean,
                                                                  second.data(), second.size(), secondMean);
        QCOMPARE(std::bit_cast<quint64>(both.first),
                 std::bit_cast<quint64>(laneSquaredDeviationsOf(first.data(), first.size(), firstMean)));
        QCOMPARE(std::bit_cast<quint64>(both.second),
                 std::bit_cast<quint64>(laneSquaredDeviationsOf(second.data(), second.size(), secondMean)));
    }
};

QTEST_APPLESS_MAIN(ValueLanesTest)
#include "test_value_lanes.moc"
