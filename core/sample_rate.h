#pragma once

#include <cstdint>

namespace tovrin {

// An exact rational sample rate. A zero part makes the rate unusable for any
// computation, but the record itself may hold it (for example a corrupt file).
struct SampleRate {
    std::uint64_t numerator = 0;
    std::uint64_t denominator = 0;
};

inline constexpr SampleRate kDefaultSampleRate{4800, 1};

// Equality by reduced fraction: 9600/2 equals 4800/1. Rates with a zero part
// compare by their raw parts.
bool sameSampleRate(const SampleRate& a, const SampleRate& b);

// numerator / denominator in doubles; invalid_argument "Invalid sample rate"
// when a part is zero.
double sampleRateHz(const SampleRate& rate);

// Duration of n samples in seconds; same refusal as sampleRateHz.
double samplesToSeconds(const SampleRate& rate, std::uint64_t n);

} // namespace tovrin
