// A formula run over many samples at once against the same formula evaluated
// one sample at a time: every result must be the same bit for bit, failures,
// cleared states and unreadable samples included, across several runs in a
// row so that the states carried from run to run are compared too.
#include "core/formula.h"
#include "formula_fixture.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace tovrin;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::uint64_t kInputs = 3;

struct Lcg {
    std::uint64_t state;
    explicit Lcg(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    double next() { // in [0, 1)
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * 0x1.0p-53;
    }
};

// Mostly ordinary values, now and then one that makes some instruction fail.
double randomValue(Lcg& random, double oddShare) {
    const double pick = random.next();
    if (pick < oddShare) {
        const double odd[] = {0.0, -0.0, kNaN, kInf, -kInf, -1.0, 2.0, 1e308, -1e308, 0.5};
        return odd[static_cast<int>(random.next() * 10.0)];
    }
    return (random.next() - 0.5) * 8.0;
}

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

class FormulaEvaluateRunTest : public QObject {
    Q_OBJECT

private slots:
    void matchesSampleBySample_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("oddShare");
        const char* formulas[] = {
            "x * 2 + y - [c]",
            "(x - y) / 2 + x / y",
            "sqrt(x) + ln(y) + log10(abs(x)) - log2(abs(y) + 1)",
            "pow(x, y) + exp(y) + x ^ 2",
            "sin(x) * cos(y) + tan(x) + asin(y / 4) + acos(x / 4) + atan(y)",
            "floor(x) + ceil(y) + round(x * 3) + sqr(y) - abs(-x)",
            "min(x, y, [c]) + max(x, [c]) + mean(x, y, [c]) + sum(x, 1)",
            "avg(x, 5) + rms(y, 3)",
            "avg(x, 3) + 1 / (x - 2)",
            "lowpass(x, 50) + diff(y) + integral(x)",
            "diff(integral(x)) * t + lowpass(avg(y, 7), 10)",
            "rms(sqrt(x), 4) - avg(1 / y, 2)",
            // Stateful instructions that run in one loop with another, more
            // of them than the side columns hold, partners with a constant
            // or a failing operand.
            "avg(x, 2) + avg(y, 3) + avg(x + y * [c], 4) + diff(x) + integral(y) + lowpass(x - 1, 5) + "
            "rms(x * y - 1, 6) + diff(2 / y) + integral(sqrt(x - y))",
            "lowpass(-x, 5) * diff(sqrt(y)) - integral(3) + avg(ln(x), 2)",
            "rms(x, 2) + rms(y, 3) + rms(x, 4) + rms(y, 5) + rms(x, 6) + rms(y, 7) + rms(x, 8) + rms(y, 9) + "
            "rms(x, 10) + rms(y, 11) + rms(x, 12)",
            "x",
            "3",
            "t",
            "x + [d]", // reads an input that is never handed over: NaN throughout
        };
        for (const char* formula : formulas) {
            QTest::addRow("%s clean", formula) << QByteArray(formula) << 0.0;
            QTest::addRow("%s some failures", formula) << QByteArray(formula) << 0.02;
            QTest::addRow("%s many failures", formula) << QByteArray(formula) << 0.4;
        }
    }

    void matchesSampleBySample() {
        QFETCH(QByteArray, text);
        QFETCH(double, oddShare);
        formula_fixture::NameResolver names{{"x", "y", "c", "d"}};
        Formula single(text.toStdString(), names.resolver(), 1000.0);
        Formula run(text.toStdString(), names.resolver(), 1000.0);
        Lcg random(static_cast<std::uint64_t>(qHash(text)) + static_cast<std::uint64_t>(oddShare * 1000.0));

        double time = 0.0;
        for (int pass = 0; pass < 12; ++pass) {
            // Runs of every length class: short, a column's worth, several columns.
            const std::size_t lengths[] = {1, 7, 255, 256, 257, 700, 2000};
            const std::size_t n = lengths[static_cast<std::size_t>(random.next() * 7.0)];
            std::vector<std::vector<double>> columns(kInputs, std::vector<double>(n));
            std::vector<double> times(n);
            std::vector<std::uint8_t> invalid(n, 0);
            for (std::size_t k = 0; k < n; ++k) {
                for (std::uint64_t j = 0; j < kInputs; ++j) {
                    columns[j][k] = randomValue(random, oddShare);
                }
                // Time mostly steps on; with odd samples it repeats, goes back or is not finite.
                const double step = random.next();
                if (step < oddShare / 4) {
                    times[k] = step < oddShare / 8 ? time : (step < oddShare / 6 ? kNaN : time - 0.001);
                } else {
                    time += 0.001;
                    times[k] = time;
                }
                invalid[k] = random.next() < oddShare / 4 ? 1 : 0;
            }
            const bool withInvalid = pass % 2 == 1;
            std::vector<double> expected(n);
            for (std::size_t k = 0; k < n; ++k) {
                if (withInvalid && invalid[k] != 0) {
                    single.reset();
                    expected[k] = kNaN;
                    continue;
                }
                const double row[kInputs] = {columns[0][k], columns[1][k], columns[2][k]};
                expected[k] = single.evaluate(row, kInputs, times[k]);
            }
            const double* inputs[kInputs] = {columns[0].data(), columns[1].data(), columns[2].data()};
            std::vector<double> actual(n);
            const std::uint64_t failures =
                run.evaluateRun(inputs, kInputs, times.data(), withInvalid ? invalid.data() : nullptr, n, actual.data());
            // The count of failed samples feeds a channel's invalid flag and notice.
            QCOMPARE(failures, static_cast<std::uint64_t>(std::count_if(expected.begin(), expected.end(),
                                                                        [](double v) { return std::isnan(v); })));
            for (std::size_t k = 0; k < n; ++k) {
                if (!sameBits(expected[k], actual[k])) {
                    QFAIL(qPrintable(QString("pass %1 sample %2: expected %3, got %4")
                                         .arg(pass)
                                         .arg(k)
                                         .arg(expected[k], 0, 'g', 17)
                                         .arg(actual[k], 0, 'g', 17)));
                }
            }
        }
    }
};

QTEST_APPLESS_MAIN(FormulaEvaluateRunTest)
#include "test_formula_evaluate_run.moc"
