// Amplitude spectrum: window sizes, argument checks, the scaling of known
// signals and agreement with a direct DFT of the same window.
#include "core/fft_amplitude.h"

#include <QtTest>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>

using namespace tovrin;

// Makes a rate usable as a data column in rejectedArguments, including the invalid ones with a
// zero part.
Q_DECLARE_METATYPE(tovrin::SampleRate)

namespace {

constexpr double kPi = std::numbers::pi;

// The single-sided amplitudes of a direct DFT of the mean-removed,
// Hann-windowed samples, summed in long double.
std::vector<double> directDftAmplitudes(const std::vector<double>& x) {
    const std::size_t n = x.size();
    // The reference is summed with at least the precision of double, so that its own rounding
    // stays well below the 1e-9 allowed in matchesDirectDft.
    long double mean = 0.0L;
    for (const double v : x) {
        mean += v;
    }
    mean /= static_cast<long double>(n);
    std::vector<long double> windowed(n);
    long double windowSum = 0.0L;
    for (std::size_t i = 0; i < n; ++i) {
        // The periodic form of the window divides by n, not n - 1: the first weight is 0 and the
        // last is not. For n = 2 the weights are 0 and 1. A symmetric window would disagree with
        // the values expected in the tests below.
        const long double w = 0.5L - 0.5L * std::cos(2.0L * std::numbers::pi_v<long double> * i / n);
        windowSum += w;
        windowed[i] = w * (x[i] - mean);
    }
    // Real input has a mirrored spectrum, so bins 0 to n/2 hold all of it. This relies on n being
    // even, as for the powers of two used here.
    std::vector<double> amplitudes(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        long double re = 0.0L;
        long double im = 0.0L;
        for (std::size_t i = 0; i < n; ++i) {
            // Reduce the phase index modulo n so the angle stays small and exact.
            const long double angle = -2.0L * std::numbers::pi_v<long double> * ((k * i) % n) / n;
            re += windowed[i] * std::cos(angle);
            im += windowed[i] * std::sin(angle);
        }
        // Dividing by the sum of the weights undoes the window's attenuation. A bin-centred sine
        // of amplitude A then stands at A/2, because the other half sits in the mirrored bin.
        const long double magnitude = std::hypot(re, im) / windowSum;
        // Doubling folds the mirrored half back in. Bins 0 and n/2 have no mirror partner, and
        // doubling them would report twice the true value.
        amplitudes[k] = static_cast<double>((k == 0 || k == n / 2) ? magnitude : 2.0L * magnitude);
    }
    return amplitudes;
}

// Cycles are counted over the whole block, so a whole number puts the tone exactly on the bin of
// that number.
std::vector<double> sine(std::size_t n, double cycles, double amplitude, double phase = 0.0, double dc = 0.0) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = dc + amplitude * std::sin(2.0 * kPi * cycles * static_cast<double>(i) / static_cast<double>(n) + phase);
    }
    return x;
}

// An empty text means the arguments were accepted. Only std::invalid_argument is turned into text;
// another exception type would escape and fail the test.
QString refusal(const double* samples, std::uint64_t count, SampleRate rate) {
    try {
        computeAmplitudeSpectrum(samples, count, rate);
    } catch (const std::invalid_argument& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

class SpectrumTest : public QObject {
    Q_OBJECT

private slots:
    void windowSize_data() {
        QTest::addColumn<qulonglong>("numerator");
        QTest::addColumn<qulonglong>("denominator");
        QTest::addColumn<bool>("high");
        QTest::addColumn<qulonglong>("size");
        // The fast size is a quarter of the rate rounded up to a power of two: 4800 / 4 = 1200
        // gives 2048. The high size starts from the full rate, where 4800 would need 8192 and is
        // held at 4096.
        QTest::newRow("4800 Hz fast") << 4800ull << 1ull << false << 2048ull;
        QTest::newRow("4800 Hz high") << 4800ull << 1ull << true << 4096ull;
        QTest::newRow("100 Hz fast") << 100ull << 1ull << false << 32ull;
        QTest::newRow("100 Hz high") << 100ull << 1ull << true << 128ull;
        QTest::newRow("exactly 32") << 128ull << 1ull << false << 32ull;
        // One step past a power is enough to double the window: 132 / 4 = 33 gives 64, while 128 /
        // 4 = 32 stays at 32.
        QTest::newRow("33 becomes 64") << 132ull << 1ull << false << 64ull;
        QTest::newRow("fraction rounds up") << 257ull << 2ull << true << 256ull;
        // The rate is 256.5 Hz. Dropping the fraction would give 256, so the comparison has to
        // keep it to reach 512.
        QTest::newRow("fraction just above a power") << 513ull << 2ull << true << 512ull;
        QTest::newRow("9600/2 is 4800") << 9600ull << 2ull << false << 2048ull;
        // Below the smallest window the size stays at 32, however slow the rate.
        QTest::newRow("very slow") << 1ull << 100ull << true << 32ull;
        // A numerator this large would overflow 64 bits if multiplied by 4, and still the result
        // has to stop at 4096.
        QTest::newRow("very fast") << (1ull << 62) << 1ull << true << 4096ull;
    }
    void windowSize() {
        QFETCH(qulonglong, numerator);
        QFETCH(qulonglong, denominator);
        QFETCH(bool, high);
        QFETCH(qulonglong, size);
        const auto resolution = high ? SpectrumResolution::High : SpectrumResolution::Fast;
        QCOMPARE(qulonglong(spectrumWindowSize(SampleRate{numerator, denominator}, resolution)), size);
    }

    void rejectedArguments_data() {
        QTest::addColumn<qulonglong>("count");
        QTest::addColumn<SampleRate>("rate");
        QTest::addColumn<QString>("message");
        const SampleRate rate{4800, 1};
        QTest::newRow("N = 0") << 0ull << rate << "Invalid FFT window or sample rate";
        QTest::newRow("N = 1") << 1ull << rate << "Invalid FFT window or sample rate";
        QTest::newRow("N = 3000") << 3000ull << rate << "Invalid FFT window or sample rate";
        QTest::newRow("N = 4097") << 4097ull << rate << "Invalid FFT window or sample rate";
        // A power of two, so it is the upper limit that refuses it; 3000 is within the limit and
        // fails for not being a power of two.
        QTest::newRow("N = 8192") << 8192ull << rate << "Invalid FFT window or sample rate";
        QTest::newRow("rate 0/1") << 64ull << SampleRate{0, 1} << "Invalid sample rate";
        QTest::newRow("rate 4800/0") << 64ull << SampleRate{4800, 0} << "Invalid sample rate";
        // Both arguments are bad here, and the message shows which check comes first.
        QTest::newRow("rate checked before N") << 3000ull << SampleRate{4800, 0} << "Invalid sample rate";
        // With the row after it, marks the smallest and the largest window accepted.
        QTest::newRow("N = 2") << 2ull << rate << "";
        QTest::newRow("N = 4096") << 4096ull << rate << "";
    }
    void rejectedArguments() {
        QFETCH(qulonglong, count);
        QFETCH(SampleRate, rate);
        QFETCH(QString, message);
        // Long enough for the largest count in the rows, so a check that failed to refuse would
        // still read inside the buffer.
        const std::vector<double> samples(8192, 1.0);
        QCOMPARE(refusal(samples.data(), count, rate), message);
    }

    // Count and rate are valid, which leaves the null pointer as the sole reason for the refusal.
    void noSamplesIsRefused() {
        QCOMPARE(refusal(nullptr, 64, SampleRate{4800, 1}), QString("Invalid FFT window or sample rate"));
    }

    // The mean is 2 and the weights are 0 and 1, so one deviation of 1 remains and the weight sum
    // is 1. Both bins are undoubled and give 1. Bin 0 is not zero because the mean is taken out
    // before the window is applied. The bin width is 100 / 2 = 50 Hz.
    void twoSamplesGiveTwoBins() {
        const double samples[] = {1.0, 3.0};
        const AmplitudeSpectrum spectrum = computeAmplitudeSpectrum(samples, 2, SampleRate{100, 1});
        QCOMPARE(spectrum.windowSize, std::uint64_t{2});
        QCOMPARE(spectrum.binWidthHz, 50.0);
        QCOMPARE(spectrum.amplitudes.size(), std::size_t{2});
        // Only the second sample survives the window: ±1 around the mean.
        QCOMPARE(spectrum.amplitudes[0], 1.0);
        QCOMPARE(spectrum.amplitudes[1], 1.0);
    }

    void constantIsZero_data() {
        QTest::addColumn<double>("level");
        QTest::addColumn<qulonglong>("count");
        QTest::newRow("zero") << 0.0 << 64ull;
        QTest::newRow("exact level") << 1234.5 << 4096ull;
        // 0.1 has no exact binary form, so the summed mean may differ slightly from the samples;
        // this row is why the check needs a tolerance.
        QTest::newRow("inexact level") << 0.1 << 4096ull;
        QTest::newRow("negative raw code") << -8388608.0 << 2048ull;
    }
    void constantIsZero() {
        QFETCH(double, level);
        QFETCH(qulonglong, count);
        const std::vector<double> samples(count, level);
        const auto spectrum = computeAmplitudeSpectrum(samples.data(), count, SampleRate{4800, 1});
        QCOMPARE(spectrum.amplitudes.size(), std::size_t(count / 2 + 1));
        // The allowance grows with the level, since rounding does: 1e-13 up to level 1, about
        // 8.4e-7 for the raw code of -8388608.
        for (const double amplitude : spectrum.amplitudes) {
            // The mean is a rounded sum; what is left is rounding noise at most.
            QVERIFY2(amplitude <= 1e-13 * std::max(1.0, std::fabs(level)), qPrintable(QString::number(amplitude)));
        }
    }

    // A sine exactly on bin k peaks at its amplitude with the Hann window's
    // half-height neighbours and nothing elsewhere.
    void binCentredSine_data() {
        QTest::addColumn<qulonglong>("count");
        QTest::addColumn<int>("bin");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("phase");
        QTest::addColumn<double>("offset");
        QTest::newRow("4096, bin 100") << 4096ull << 100 << 1.0 << 0.0 << 0.0;
        // The upper neighbour, 2047, is the last doubled bin, so it must still show half the
        // amplitude. A tone one bin higher would have bin 2048 as its neighbour, where the
        // half-height rule depends on the phase.
        QTest::newRow("4096, bin 2046 beside the last doubled bin") << 4096ull << 2046 << 1.0 << 0.3 << 0.0;
        QTest::newRow("32, bin 2") << 32ull << 2 << 1.0 << 0.0 << 0.0;
        // The offset of 500 must vanish with the mean; what remained of it would show in bins 0
        // and 1.
        QTest::newRow("1024, amplitude 3 with offset") << 1024ull << 37 << 3.0 << 1.0 << 500.0;
        QTest::newRow("cosine") << 256ull << 10 << 1.0 << kPi / 2 << 0.0;
    }
    void binCentredSine() {
        QFETCH(qulonglong, count);
        QFETCH(int, bin);
        QFETCH(double, amplitude);
        QFETCH(double, phase);
        QFETCH(double, offset);
        const auto samples = sine(count, bin, amplitude, phase, offset);
        const auto spectrum = computeAmplitudeSpectrum(samples.data(), count, SampleRate{4800, 1});
        const double tolerance = 1e-9 * amplitude;
        for (std::size_t k = 0; k < spectrum.amplitudes.size(); ++k) {
            double expected = 0.0;
            // The lower neighbour is tested below as k + 1 against the bin, because k - 1 would
            // wrap around for the unsigned k = 0.
            if (k == std::size_t(bin)) {
                expected = amplitude;
            } else if (k + 1 == std::size_t(bin) || k == std::size_t(bin) + 1) {
                expected = amplitude / 2;
            }
            QVERIFY2(std::fabs(spectrum.amplitudes[k] - expected) < tolerance,
                     qPrintable(QString("bin %1: %2, expected %3").arg(k).arg(spectrum.amplitudes[k]).arg(expected)));
        }
    }

    void nyquistIsNotDoubled() {
        std::vector<double> samples(64);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Alternating signs are the fastest tone the block can hold. Its amplitude is 1 and
            // its mean is 0; if the last bin were doubled, the result would be 2.
            samples[i] = i % 2 == 0 ? 1.0 : -1.0;
        }
        const auto spectrum = computeAmplitudeSpectrum(samples.data(), 64, SampleRate{4800, 1});
        QVERIFY(std::fabs(spectrum.amplitudes.back() - 1.0) < 1e-12);
    }

    void matchesDirectDft_data() {
        QTest::addColumn<qulonglong>("count");
        // Covers each power of two from the smallest to the largest accepted window, so every
        // transform size is compared with the direct sum.
        for (qulonglong n = 2; n <= 4096; n *= 2) {
            QTest::newRow(qPrintable(QString("N = %1").arg(n))) << n;
        }
    }
    void matchesDirectDft() {
        QFETCH(qulonglong, count);
        // Seeded with the count, so a failing size can be run again with the same samples while
        // different sizes get different noise.
        std::mt19937_64 random(count);
        std::normal_distribution<double> noise(0.0, 1.0);
        std::vector<double> samples(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Noise on top of an off-bin tone and an offset, like a loaded sensor.
            samples[i] = 250.0 + 2.0 * std::sin(2.0 * kPi * 13.37 * static_cast<double>(i) / count) + noise(random);
        }
        const auto spectrum = computeAmplitudeSpectrum(samples.data(), count, SampleRate{4800, 1});
        const auto reference = directDftAmplitudes(samples);
        QCOMPARE(spectrum.amplitudes.size(), reference.size());
        for (std::size_t k = 0; k < reference.size(); ++k) {
            QVERIFY2(std::fabs(spectrum.amplitudes[k] - reference[k]) < 1e-9,
                     qPrintable(QString("bin %1: %2 vs %3").arg(k).arg(spectrum.amplitudes[k]).arg(reference[k])));
        }
    }

    // Width is rate over count: 4800 / 4096 = 1.171875. The second rate is 9600/2, so its
    // denominator must be applied: 4800 / 1024 = 4.6875, not 9.375.
    void binWidth() {
        const std::vector<double> samples(4096, 0.0);
        QCOMPARE(computeAmplitudeSpectrum(samples.data(), 4096, SampleRate{4800, 1}).binWidthHz, 1.171875);
        QCOMPARE(computeAmplitudeSpectrum(samples.data(), 1024, SampleRate{9600, 2}).binWidthHz, 4.6875);
    }

    void nonFiniteSampleGivesNaN() {
        std::vector<double> samples = sine(64, 4, 1.0);
        // One NaN spoils the mean and through it every windowed sample. It is passed on in the
        // result rather than refused, and shows even in bin 4, where the clean tone would give 1.
        samples[10] = std::numeric_limits<double>::quiet_NaN();
        const auto spectrum = computeAmplitudeSpectrum(samples.data(), 64, SampleRate{4800, 1});
        QVERIFY(std::isnan(spectrum.amplitudes[4]));
    }

    // Needs the enum to be known to Qt's type system; the value must come back from the variant
    // unchanged.
    void resolutionTravelsInVariants() {
        const QVariant variant = QVariant::fromValue(SpectrumResolution::High);
        QCOMPARE(variant.value<SpectrumResolution>(), SpectrumResolution::High);
    }
};

QTEST_APPLESS_MAIN(SpectrumTest)
#include "test_fft_amplitude.moc"
