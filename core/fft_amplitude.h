#pragma once

// Single-sided amplitude spectrum of a window of samples: mean removed, Hann
// window, radix-2 FFT, scaled so that a sine of amplitude A peaks at A.

#include "core/sample_rate.h"

#include <QMetaType>

#include <cstdint>
#include <memory>
#include <vector>

namespace tovrin {

// The spectrum window: fast response (a quarter second) or high resolution
// (one second), within 32 to 4096 samples.
enum class SpectrumResolution : int {
    Fast = 0,
    High = 1,
};

struct AmplitudeSpectrum {
    std::uint64_t windowSize = 0;   // N, a power of two
    double binWidthHz = 0.0;        // rate / N
    std::vector<double> amplitudes; // N/2 + 1 bins, 0 Hz to Nyquist
};

using AmplitudeSpectrumPtr = std::shared_ptr<const AmplitudeSpectrum>;

inline constexpr std::uint64_t kMinSpectrumWindow = 32;
inline constexpr std::uint64_t kMaxSpectrumWindow = 4096;

// The FFT length for a rate and resolution: the smallest power of two not
// below the window's sample count, clamped to 32 … 4096.
std::uint64_t spectrumWindowSize(const SampleRate& rate, SpectrumResolution resolution);

// The spectrum of the count newest samples of one channel. count must be a
// power of two from 2 to 4096 and the rate positive and finite, else
// invalid_argument "Invalid FFT window or sample rate" ("Invalid sample rate"
// for a rate with a zero part).
AmplitudeSpectrum computeAmplitudeSpectrum(const double* samples, std::uint64_t count, const SampleRate& rate);

} // namespace tovrin

Q_DECLARE_METATYPE(tovrin::SpectrumResolution)
