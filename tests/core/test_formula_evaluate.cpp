// Running compiled formulas sample by sample: arithmetic, the stateful calls
// and how a failed sample clears every state.
#include "core/formula.h"
#include "formula_fixture.h"

#include <QtTest>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace tovrin;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One evaluation step: the value of x and its time in seconds.
struct Sample {
    double x;
    double t;
};

// The samples go through one formula object in order, so states carry over from one to the next,
// and y is fixed at 0. Fifteen digits hide rounding in the last bits. NaN is spelled out here so
// that the expected strings do not depend on how Qt prints it.
QString results(Formula& formula, const QList<Sample>& samples) {
    QStringList parts;
    for (const Sample& sample : samples) {
        const double value = formula.evaluate(sample.x, 0.0, sample.t);
        parts << (std::isnan(value) ? QString("NaN") : QString::number(value, 'g', 15));
    }
    return parts.join(' ');
}

// Small deterministic generator, so that the long run needs no seed handling.
struct Lcg {
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    double next() { // in [0, 1)
        // The unsigned product wraps modulo 2^64, which is the modulus of the generator.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the upper 53 bits, which a double holds exactly, and the factor 2^-53
        // scales them below 1.
        return static_cast<double>(state >> 11) * 0x1.0p-53;
    }
};

} // namespace

// Makes the list usable as a column type in addColumn and QFETCH.
Q_DECLARE_METATYPE(QList<Sample>)

class FormulaEvaluateTest : public QObject {
    Q_OBJECT

private slots:
    void sequences_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<Sample>>("samples");
        QTest::addColumn<QString>("expected");
        // Times start at 0 and advance by one millisecond, matching the rate of 1000 used in
        // sequences().
        const auto at1kHz = [](std::initializer_list<double> values) {
            QList<Sample> samples;
            double t = 0.0;
            for (const double value : values) {
                samples.append({value, t});
                t += 0.001;
            }
            return samples;
        };
        // Until the window is full the mean is taken over the samples seen so far: 1, then 3/2,
        // then 6/3. The fourth sample pushes out the first, giving (2 + 3 + 4)/3 = 3.
        QTest::newRow("avg fills its window") << QByteArray("avg(x, 3)") << at1kHz({1, 2, 3, 4}) << "1 1.5 2 3";
        QTest::newRow("rms") << QByteArray("rms(x, 2)") << at1kHz({3, 4}) << "3 3.53553390593274";
        QTest::newRow("rms of a slid window") << QByteArray("rms(x, 2)") << at1kHz({3, 4, 0}) << "3 3.53553390593274 2.82842712474619";
        // The first sample has no predecessor and gives 0. After that the change is divided by the
        // real time step: (5 - 2)/0.5 = 6.
        QTest::newRow("diff") << QByteArray("diff(x)") << QList<Sample>{{0, 0}, {2, 1}, {5, 1.5}} << "0 2 6";
        // The area is summed by trapezoids: (1 + 3)/2 over one second is 2, then 3 over two
        // seconds adds 6.
        QTest::newRow("integral") << QByteArray("integral(x)") << QList<Sample>{{1, 0}, {3, 1}, {3, 3}} << "0 2 8";
        // The step response is 1 - exp(-2π · cutoff · dt), about 0.99813 for 1 Hz and one second.
        QTest::newRow("lowpass") << QByteArray("lowpass(x, 1)") << QList<Sample>{{0, 0}, {1, 1}}
                                 << "0 0.998132557268292";
        QTest::newRow("lowpass follows the time step")
            << QByteArray("lowpass(x, 1)") << QList<Sample>{{0, 0}, {1, 0.001}, {1, 0.003}}
            << "0 0.00626348737522177 0.0186730140279567";
        // The first output equals the first input. A time that does not advance gives NaN and
        // clears the state, so the 7 that follows is a first sample again.
        QTest::newRow("lowpass same time twice") << QByteArray("lowpass(x, 1)")
                                                 << QList<Sample>{{5, 0}, {1, 1}, {2, 1}, {7, 2}} << "5 1.00746977092683 NaN 7";
        QTest::newRow("diff same time twice") << QByteArray("diff(x)") << QList<Sample>{{0, 0}, {2, 0}, {4, 1}}
                                              << "0 NaN 0";
        QTest::newRow("integral time going back") << QByteArray("integral(x)")
                                                  << QList<Sample>{{1, 0}, {1, 1}, {1, 0.5}, {1, 2}} << "0 1 NaN 0";
        // The second sample divides by zero, and the average forgets its samples too. The third
        // gives 3 + 1/1 = 4; with the 1 and 2 still in the window it would be 2 + 1 = 3.
        QTest::newRow("division by zero clears every state")
            << QByteArray("avg(x, 3) + 1/(x - 2)") << at1kHz({1, 2, 3}) << "0 NaN 4";
        QTest::newRow("negative zero divisor") << QByteArray("1/(-0*x)") << at1kHz({1}) << "NaN";
        QTest::newRow("domain errors") << QByteArray("sqrt(x)") << at1kHz({4, -1}) << "2 NaN";
        QTest::newRow("log of zero") << QByteArray("ln(x)") << at1kHz({0}) << "NaN";
        QTest::newRow("asin of 2") << QByteArray("asin(x)") << at1kHz({2}) << "NaN";
        QTest::newRow("overflow") << QByteArray("x*x") << at1kHz({1e200}) << "NaN";
        // x*x overflows to infinity, but 1 divided by that is a finite 0. Checking the final
        // result alone would miss it, so intermediate results have to be checked.
        QTest::newRow("overflow hidden by a later step") << QByteArray("1/(x*x)") << at1kHz({1e200}) << "NaN";
        // The last value is the largest double below 0.5. Adding 0.5 and rounding down would give
        // 1, because the sum itself rounds up to 1.
        QTest::newRow("rounding halves away from zero") << QByteArray("round(x)") << at1kHz({2.5, -2.5, 0.49999999999999994})
                                                        << "3 -3 0";
        QTest::newRow("min, max, mean") << QByteArray("min(3, 1, 2) + 10*max(x, 2) + 100*mean(1, 2, 4)")
                                        << at1kHz({5}) << "284.333333333333";
        QTest::newRow("time") << QByteArray("t*2") << QList<Sample>{{0, 1.25}} << "2.5";
        QTest::newRow("power") << QByteArray("-2^2 + 2^3^2 + x^0.5") << at1kHz({9}) << "511";
        // After the NaN both calls start afresh: 6 + 0, then 6 + 6 = 12.
        QTest::newRow("NaN input resets every state")
            << QByteArray("avg(x, 3) + integral(x)") << QList<Sample>{{3, 0}, {3, 1}, {kNaN, 2}, {6, 3}, {6, 4}}
            << "3 6 NaN 6 12";
        // The formula does not read x, yet an infinite x still fails the sample.
        QTest::newRow("infinite input") << QByteArray("1") << QList<Sample>{{kInf, 0}} << "NaN";
        QTest::newRow("NaN time even without time in the formula") << QByteArray("x")
                                                                   << QList<Sample>{{1, kNaN}, {1, -kInf}} << "NaN NaN";
    }
    void sequences() {
        QFETCH(QByteArray, text);
        QFETCH(QList<Sample>, samples);
        QFETCH(QString, expected);
        Formula formula(text.toStdString(), {}, 1000.0);
        QCOMPARE(results(formula, samples), expected);
    }

    void inputsByIndex() {
        formula_fixture::NameResolver names{{"a", "b", "c"}};
        Formula formula("a - b*c", names.resolver(), 1000.0);
        const double three[] = {10.0, 2.0, 3.0};
        // 10 - 2*3. QCOMPARE allows doubles a small relative difference.
        QCOMPARE(formula.evaluate(three, 3, 0.0), 4.0);
        // An index beyond the inputs handed in makes every sample NaN.
        QVERIFY(std::isnan(formula.evaluate(three, 2, 0.0)));
        const double withNaN[] = {1.0, 1.0, 1.0, kNaN};
        QVERIFY2(std::isnan(formula.evaluate(withNaN, 4, 0.0)), "an unread input that is not finite fails too");
    }

    void yIsReadOnlyWhenUsed() {
        Formula onlyX("x + 1", {}, 1000.0);
        // The NaN passed for y is ignored because the formula does not use y, unlike unread inputs
        // in the array form.
        QCOMPARE(onlyX.evaluate(1.0, kNaN, 0.0), 2.0);
        Formula withY("x + y", {}, 1000.0);
        QVERIFY(std::isnan(withY.evaluate(1.0, kNaN, 0.0)));
        QCOMPARE(withY.evaluate(1.0, 2.0, 0.0), 3.0);
        Formula inputY("[y]", {}, 1000.0);
        const double one[] = {1.0};
        // y needs a second input, and one is handed in.
        QVERIFY(std::isnan(inputY.evaluate(one, 1, 0.0)));
        Formula noInput("x", {}, 1000.0);
        // With a count of zero the null pointer must not be read.
        QVERIFY(std::isnan(noInput.evaluate(nullptr, 0, 0.0)));
    }

    void resetRestartsEveryState() {
        Formula formula("avg(x, 2) + diff(x) + integral(x) + lowpass(x, 1)", {}, 1000.0);
        QCOMPARE(formula.evaluate(2.0, 0.0, 0.0), 2.0 + 0.0 + 0.0 + 2.0);
        // The result is not needed; the sample fills the states so that reset() has something to
        // clear.
        formula.evaluate(4.0, 0.0, 1.0);
        formula.reset();
        // Same time as before the reset is fine: nothing is primed any more.
        QCOMPARE(formula.evaluate(6.0, 0.0, 1.0), 6.0 + 0.0 + 0.0 + 6.0);
    }

    // After a large offset has left the window the moving average and RMS
    // must equal an exact recompute of the window, however long the run: a
    // plain running sum keeps the rounding errors of the large values.
    void movingWindowsStayExactOverALongRun() {
        constexpr std::size_t kAverageWindow = 480;
        constexpr std::size_t kRmsWindow = 48;
        constexpr std::uint64_t kSamples = 10'000'000;
        constexpr std::uint64_t kPhase = 100'000; // alternating large offset and small values
        Formula average("avg(x, 480)", {}, 4800.0);
        Formula rms("rms(x, 48)", {}, 4800.0);
        std::vector<double> history(kAverageWindow);
        Lcg random;
        double worstAverage = 0.0;
        double worstRms = 0.0;
        int checks = 0;
        for (std::uint64_t i = 0; i < kSamples; ++i) {
            const bool large = (i / kPhase) % 2 == 0;
            // The scales are chosen so that leftovers show. A sum of 480 large values is near
            // 4.8e8, where neighbouring doubles lie about 6e-8 apart, while 480 small values add
            // up to less than 1.
            const double value = large ? 1.0e6 + 1000.0 * random.next() : 1.0e-3 * (1.0 + random.next());
            history[i % kAverageWindow] = value;
            const double time = static_cast<double>(i) / 4800.0;
            const double gotAverage = average.evaluate(value, 0.0, time);
            const double gotRms = rms.evaluate(value, 0.0, time);
            // Checks wait until 480 small samples have pushed the large ones out, and then run at
            // multiples of 9973 to keep the recomputing cheap.
            if (large || i % kPhase < kAverageWindow || i % 9973 != 0) {
                continue;
            }
            double sum = 0.0;
            for (const double v : history) {
                sum += v;
            }
            double squares = 0.0;
            for (std::size_t k = 0; k < kRmsWindow; ++k) {
                // Walks back from the newest sample through the ring. i - k cannot wrap below
                // zero, since the first small phase begins at 100000.
                const double v = history[(i - k) % kAverageWindow];
                squares += v * v;
            }
            const double exactAverage = sum / kAverageWindow;
            const double exactRms = std::sqrt(squares / kRmsWindow);
            worstAverage = std::max(worstAverage, std::fabs(gotAverage - exactAverage) / exactAverage);
            worstRms = std::max(worstRms, std::fabs(gotRms - exactRms) / exactRms);
            ++checks;
        }
        // Guards against a skip condition that leaves nothing to compare. Fifty small phases with
        // about ten checks each give nearly 500.
        QVERIFY(checks > 400);
        QVERIFY2(worstAverage < 1e-12, qPrintable(QString::number(worstAverage)));
        QVERIFY2(worstRms < 1e-12, qPrintable(QString::number(worstRms)));
    }

    // A window of 100000 samples behaves like the short ones.
    void largestWindow() {
        Formula formula("avg(x, 100000)", {}, 4800.0);
        double last = 0.0;
        // One sample more than the window holds, so the first value has to drop out; with it still
        // included the mean would be 50001.
        for (int i = 1; i <= 100001; ++i) {
            last = formula.evaluate(double(i), 0.0, i / 4800.0);
        }
        QCOMPARE(last, 50001.5); // mean of 2 .. 100001
    }
};

QTEST_GUILESS_MAIN(FormulaEvaluateTest)
#include "test_formula_evaluate.moc"
