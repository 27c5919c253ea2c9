// Design, settings check and stepping of the eighth-order Butterworth low-pass.
#include "core/butterworth_low_pass.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

using namespace tovrin;

namespace {

ButterworthLowPass designAt4800(std::uint32_t divisor, double cutoffHz) {
    return ButterworthLowPass::design(LowPassSettings{divisor, cutoffHz}, SampleRate{4800, 1});
}

// Amplitude of the steady response to a unit sine of frequency f, from the
// correlation with sine and cosine over whole periods after settling.
double sineGain(ButterworthLowPass filter, double f, double fs) {
    const int settle = 4000;
    const int measured = 4800; // a whole number of periods for the rates used
    double sumSin = 0.0;
    double sumCos = 0.0;
    for (int i = 0; i < settle + measured; ++i) {
        const double phase = 2.0 * std::numbers::pi * f * i / fs;
        const double y = filter.step(std::sin(phase));
        if (i >= settle) {
            sumSin += y * std::sin(phase);
            sumCos += y * std::cos(phase);
        }
    }
    return 2.0 / measured * std::hypot(sumSin, sumCos);
}

} // namespace

class ButterworthLowPassTest : public QObject {
    Q_OBJECT

private slots:
    // The coefficients of the first section for the two documented designs.
    void firstSectionCoefficients() {
        const ButterworthLowPass automatic = designAt4800(1, 0.0); // fc 1200 Hz, K = 1
        QVERIFY(!automatic.primed);
        QVERIFY(qFuzzyCompare(automatic.sections[0].b0, 0.25242513913381587));
        QVERIFY(std::fabs(automatic.sections[0].a1) < 1e-15);
        QVERIFY(qFuzzyCompare(automatic.sections[0].a2, 0.009700556535263636));

        const ButterworthLowPass at600 = designAt4800(1, 600.0); // K = tan(pi/8)
        QVERIFY(qFuzzyCompare(at600.sections[0].b0, 0.08647468946016927));
        QVERIFY(qFuzzyCompare(at600.sections[0].a1, -0.8350734723869696));
        QVERIFY(qFuzzyCompare(at600.sections[0].a2, 0.18097223022764675));
        // The automatic cut-off with divisor 2 is 600 Hz as well.
        const ButterworthLowPass halved = designAt4800(2, 0.0);
        for (std::size_t k = 0; k < 4; ++k) {
            QCOMPARE(halved.sections[k].b0, at600.sections[k].b0);
            QCOMPARE(halved.sections[k].a2, at600.sections[k].a2);
        }
        // Every section has unity gain at zero frequency, and the least damped
        // pair comes last.
        for (const ButterworthSection& s : at600.sections) {
            QVERIFY(std::fabs(4.0 * s.b0 - (1.0 + s.a1 + s.a2)) < 1e-15);
            QCOMPARE(s.s1, 0.0);
            QCOMPARE(s.s2, 0.0);
        }
        QVERIFY(at600.sections[3].a2 > at600.sections[0].a2);
    }

    void settingsCheck_data() {
        QTest::addColumn<uint>("divisor");
        QTest::addColumn<double>("cutoff");
        QTest::addColumn<QString>("error"); // empty: accepted
        const QString invalid = QStringLiteral("低通设置无效");
        const QString tooHigh = QStringLiteral("截止频率超出当前采样率允许范围");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("divisor 1 automatic") << 1u << 0.0 << QString();
        QTest::newRow("divisor 1 just below Nyquist") << 1u << std::nextafter(2400.0, 0.0) << QString();
        QTest::newRow("divisor 1 at Nyquist") << 1u << 2400.0 << tooHigh;
        QTest::newRow("divisor 2 at the limit") << 2u << 600.0 << QString();
        QTest::newRow("divisor 2 above the limit") << 2u << 600.001 << tooHigh;
        QTest::newRow("divisor 4 at the limit") << 4u << 300.0 << QString();
        QTest::newRow("divisor 4 above the limit") << 4u << 300.5 << tooHigh;
        QTest::newRow("tiny cut-off") << 4u << 1e-6 << QString();
        QTest::newRow("negative zero is automatic") << 2u << -0.0 << QString();
        QTest::newRow("divisor 0") << 0u << 0.0 << invalid;
        QTest::newRow("divisor 3") << 3u << 100.0 << invalid;
        QTest::newRow("divisor 8") << 8u << 100.0 << invalid;
        QTest::newRow("negative cut-off") << 1u << -1.0 << invalid;
        QTest::newRow("NaN cut-off") << 1u << std::numeric_limits<double>::quiet_NaN() << invalid;
        QTest::newRow("infinite cut-off") << 1u << inf << invalid;
    }
    void settingsCheck() {
        QFETCH(uint, divisor);
        QFETCH(double, cutoff);
        QFETCH(QString, error);
        try {
            (void)designAt4800(divisor, cutoff);
            QVERIFY2(error.isEmpty(), "design accepted invalid settings");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    void zeroRateRefused() {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 ButterworthLowPass::design(LowPassSettings{1, 0.0}, SampleRate{4800, 0}));
    }

    // The first value after a start passes through, so a constant signal shows
    // no start-up transient.
    void constantInputPassesFromTheFirstStep() {
        ButterworthLowPass filter = designAt4800(4, 0.0);
        for (int i = 0; i < 200; ++i) {
            QVERIFY(std::fabs(filter.step(5.0) - 5.0) < 1e-12);
        }
        QVERIFY(filter.primed);
    }

    void stepSettlesAndRestartsWhenUnprimed() {
        ButterworthLowPass filter = designAt4800(1, 600.0);
        filter.step(0.0);
        const double first = filter.step(1.0);
        QVERIFY(first < 0.01); // the step reaches the output only slowly
        double y = first;
        for (int i = 0; i < 500; ++i) {
            y = filter.step(1.0);
        }
        QVERIFY(std::fabs(y - 1.0) < 1e-9);

        filter.primed = false;
        QVERIFY(std::fabs(filter.step(-7.25) - (-7.25)) < 1e-12);
        QVERIFY(std::fabs(filter.step(-7.25) - (-7.25)) < 1e-12);
    }

    // The cascade is 3.01 dB down at the cut-off, passes well below it and
    // stops well above it.
    void frequencyResponse_data() {
        QTest::addColumn<double>("cutoff");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("expectedGain");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("-3 dB at 600 Hz") << 600.0 << 600.0 << M_SQRT1_2 << 1e-4;
        QTest::newRow("-3 dB at 300 Hz") << 300.0 << 300.0 << M_SQRT1_2 << 1e-4;
        QTest::newRow("-3 dB at 1200 Hz") << 1200.0 << 1200.0 << M_SQRT1_2 << 1e-4;
        QTest::newRow("pass band") << 600.0 << 100.0 << 1.0 << 1e-4;
        QTest::newRow("stop band, one octave up") << 600.0 << 1200.0 << 0.0 << 0.005;
    }
    void frequencyResponse() {
        QFETCH(double, cutoff);
        QFETCH(double, frequency);
        QFETCH(double, expectedGain);
        QFETCH(double, tolerance);
        ButterworthLowPass filter = designAt4800(1, cutoff);
        filter.step(0.0);
        const double gain = sineGain(filter, frequency, 4800.0);
        QVERIFY2(std::fabs(gain - expectedGain) < tolerance, qPrintable(QString::number(gain, 'g', 12)));
    }
};

QTEST_GUILESS_MAIN(ButterworthLowPassTest)
#include "test_butterworth_low_pass.moc"
