/*
 * Computes the samples of simulated channels as functions of the sample index and a few
 * parameters. The waveforms go through generate, which turns each index into seconds and evaluates
 * the formula there. No phase is kept between calls, so a signal runs on unbroken only if the
 * caller starts each request where the last one ended. Bridge values pass through rawCodeFor to
 * become integer codes.
 */
#include "sources/simulated_signals.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace tovrin {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

template <typename Samples, typename Value>
Samples generate(const SampleRate& rate, std::uint64_t first, std::uint64_t count, Value value) {
    Samples samples;
    samples.reserve(count);
    for (std::uint64_t k = 0; k < count; ++k) {
        // The time comes from the absolute index, not from a running sum, so rounding errors do
        // not build up over a long run.
        samples.push_back(value(samplesToSeconds(rate, first + k)));
    }
    return samples;
}

} // namespace

const SimulatedSignal* simulatedSignalFor(MeasurementType type) {
    for (const SimulatedSignal& signal : simulatedSignals) {
        if (signal.measurementType == static_cast<std::uint64_t>(type)) {
            return &signal;
        }
    }
    // No table entry carries this type; the caller has to test the pointer before use.
    return nullptr;
}

RealSamples engineeringSamples(const SimulatedSignal& signal, const SampleRate& rate, std::uint64_t first,
                               std::uint64_t count) {
    return generate<RealSamples>(rate, first, count, [&](double t) {
        return signal.offset + signal.amplitude * std::sin(kTwoPi * t);
    });
}

RawSamples digitalSamples(double frequencyFactor, const SampleRate& rate, std::uint64_t first,
                          std::uint64_t count) {
    return generate<RawSamples>(rate, first, count, [&](double t) {
        // The parity of the integer part, computed without converting a
        // possibly huge double to an integer type.
        const double cycles = std::floor(frequencyFactor * t);
        // With a factor of 2, t = 0.6 gives floor(1.2) = 1 and level 1, while t = 1.1 gives 2 and
        // level 0; a full period lasts 2 / frequencyFactor seconds.
        return std::fmod(cycles, 2.0) == 1.0 ? std::int32_t{1} : std::int32_t{0};
    });
}

RealSamples constantSamples(double volts, std::uint64_t count) {
    return RealSamples(count, volts);
}

RealSamples iepeToneSamples(const SimulatedIepe& tone, const SampleRate& rate, std::uint64_t first,
                            std::uint64_t count) {
    // A sine peaks at the square root of two times its RMS value: 1 V RMS swings to about 1.414 V.
    const double peak = tone.rmsVolts * std::numbers::sqrt2;
    return generate<RealSamples>(rate, first, count, [&](double t) {
        return peak * std::sin(kTwoPi * tone.frequencyHz * t);
    });
}

RealSamples iepeDefaultSamples(std::size_t position, const SampleRate& rate, std::uint64_t first,
                               std::uint64_t count) {
    const double phase = static_cast<double>(position);
    return generate<RealSamples>(rate, first, count, [&](double t) {
        // The position shifts only the first tone, and the sum stays within (6 + 2) / 10 = 0.8
        // either way.
        return (6.0 * std::sin(65.0 * t + phase) + 2.0 * std::sin(173.0 * t)) / 10.0;
    });
}

RawSamples bridgeSamples(std::size_t position, double scaleFactor, const SampleRate& rate, std::uint64_t first,
                         std::uint64_t count) {
    const double phase = static_cast<double>(position) / 2.0;
    return generate<RawSamples>(rate, first, count, [&](double t) {
        // Stays between 21.8 and 48.2, which at a factor of 0.001 means codes 21800 to 48200.
        const double physical = 35.0 + 12.0 * std::sin(1.3 * t + phase) + 1.2 * std::sin(14.0 * t);
        return rawCodeFor(physical, scaleFactor);
    });
}

std::int32_t rawCodeFor(double physical, double scaleFactor) {
    const double code = std::round(physical / scaleFactor);
    // Tested first because NaN, as from 0 / 0, fails both comparisons below and would reach the
    // cast, which is undefined for it.
    if (std::isnan(code)) {
        return 0;
    }
    // Both limits are exact as doubles, so a value beyond them, even an infinite one, is clamped
    // before the cast could overflow.
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (code <= lowest) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (code >= highest) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(code);
}

} // namespace tovrin
