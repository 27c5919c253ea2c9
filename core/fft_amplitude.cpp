#include "core/fft_amplitude.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

namespace tovrin {
namespace {

bool isPowerOfTwo(std::uint64_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

// Index i with its lowest `bits` bits in reverse order.
std::uint64_t reverseBits(std::uint64_t i, unsigned bits) {
    std::uint64_t reversed = 0;
    for (unsigned b = 0; b < bits; ++b) {
        reversed = (reversed << 1) | ((i >> b) & 1u);
    }
    return reversed;
}

std::complex<double> multiply(std::complex<double> a, std::complex<double> b) {
    // Plain complex product; std::complex's operator* adds NaN recovery we do not want here.
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// In-place iterative radix-2 decimation-in-time FFT of data already in
// bit-reversed order.
void fftInPlace(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        const std::size_t half = length / 2;
        for (std::size_t block = 0; block < n; block += length) {
            std::complex<double> twiddle(1.0, 0.0);
            for (std::size_t k = block; k < block + half; ++k) {
                const std::complex<double> u = a[k];
                const std::complex<double> t = multiply(twiddle, a[k + half]);
                a[k] = u + t;
                a[k + half] = u - t;
                twiddle = multiply(twiddle, step);
            }
        }
    }
}

} // namespace

std::uint64_t spectrumWindowSize(const SampleRate& rate, SpectrumResolution resolution) {
    const double seconds = resolution == SpectrumResolution::High ? 1.0 : 0.25;
    const double wanted = std::ceil(sampleRateHz(rate) * seconds);
    // Clamp in doubles first: the rate may be far beyond 64 bits of samples.
    std::uint64_t window = kMinSpectrumWindow;
    if (wanted >= static_cast<double>(kMaxSpectrumWindow)) {
        window = kMaxSpectrumWindow;
    } else if (wanted > static_cast<double>(kMinSpectrumWindow)) {
        window = static_cast<std::uint64_t>(wanted);
    }
    std::uint64_t size = 1;
    while (size < window) {
        size <<= 1;
    }
    return size;
}

AmplitudeSpectrum computeAmplitudeSpectrum(const double* samples, std::uint64_t count, const SampleRate& rate) {
    const double rateHz = sampleRateHz(rate);
    if (!isPowerOfTwo(count) || count < 2 || count > kMaxSpectrumWindow || !std::isfinite(rateHz) ||
        !(rateHz > 0.0) || samples == nullptr) {
        throw std::invalid_argument("Invalid FFT window or sample rate");
    }
    const std::size_t n = static_cast<std::size_t>(count);
    unsigned bits = 0;
    while ((std::size_t{1} << bits) < n) {
        ++bits;
    }

    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += samples[i];
    }
    const double mean = sum / static_cast<double>(n);

    std::vector<std::complex<double>> work(n);
    double windowSum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // Periodic Hann window.
        const double w =
            std::fma(std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n)), -0.5, 0.5);
        windowSum += w;
        work[reverseBits(i, bits)] = std::complex<double>(w * (samples[i] - mean), 0.0);
    }

    fftInPlace(work);

    // Dividing by the window sum undoes the Hann window's amplitude loss; the
    // factor 2 folds the negative frequencies, which 0 Hz and Nyquist lack.
    AmplitudeSpectrum spectrum;
    spectrum.windowSize = count;
    spectrum.binWidthHz = rateHz / static_cast<double>(n);
    const std::size_t half = n / 2;
    spectrum.amplitudes.resize(half + 1);
    for (std::size_t k = 0; k <= half; ++k) {
        const double magnitude = std::hypot(work[k].real(), work[k].imag()) / windowSum;
        spectrum.amplitudes[k] = (k == 0 || k == half) ? magnitude : 2.0 * magnitude;
    }
    return spectrum;
}

} // namespace tovrin
