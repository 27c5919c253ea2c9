#pragma once

// The fixed signal models of the simulated devices: pure functions that turn
// a run of sample indices into sample values. Sample k of a run that starts at
// stream index `first` is taken at t = (first + k) / rate seconds.

#include "core/channel_descriptor.h"
#include "core/sample_block.h"

#include <array>
#include <cstdint>

namespace tovrin {

// Signal of an engineering measurement type: offset + amplitude × sin(2π t).
struct SimulatedSignal {
    std::uint64_t measurementType = 0;
    const char* unit = "";
    double offset = 0.0;
    double amplitude = 0.0;
};

inline constexpr std::array<SimulatedSignal, 4> simulatedSignals{{
    {2, "pC", 0.0, 50.0},  // charge
    {4, "mA", 12.0, 8.0},  // current
    {5, "%", 50.0, 45.0},  // potentiometer
    {8, "1", 0.0, 0.0},    // TTL
}};

// The row of a measurement type, or null when the type has none.
const SimulatedSignal* simulatedSignalFor(MeasurementType type);

// A sine tone that replaces the built-in IEPE signal of one channel.
struct SimulatedIepe {
    double rmsVolts = 0.0;
    double frequencyHz = 0.0;
};

// offset + amplitude × sin(2π t).
RealSamples engineeringSamples(const SimulatedSignal& signal, const SampleRate& rate, std::uint64_t first,
                               std::uint64_t count);

// A square wave of states 0 and 1: (integer part of f × t) AND 1.
RawSamples digitalSamples(double frequencyFactor, const SampleRate& rate, std::uint64_t first,
                          std::uint64_t count);

// The same voltage for every sample.
RealSamples constantSamples(double volts, std::uint64_t count);

// rms × √2 × sin(2π f t), in volts.
RealSamples iepeToneSamples(const SimulatedIepe& tone, const SampleRate& rate, std::uint64_t first,
                            std::uint64_t count);

// The built-in accelerometer signal in volts, (6 sin(65 t + p) + 2 sin(173 t)) / 10,
// p being the channel's position in the channel table.
RealSamples iepeDefaultSamples(std::size_t position, const SampleRate& rate, std::uint64_t first,
                               std::uint64_t count);

// Raw codes of a bridge force signal of 35 ± 13.2 in the sensor's unit,
// (35 + 12 sin(1.3 t + p/2) + 1.2 sin(14 t)) / scaleFactor, so that the channel
// scaling multiplies the physical value back whatever the factor.
RawSamples bridgeSamples(std::size_t position, double scaleFactor, const SampleRate& rate, std::uint64_t first,
                         std::uint64_t count);

// A physical value as the raw code of a scale factor: rounded to the nearest
// integer, halves away from zero, saturated to the 32-bit range (0 when not a
// number), so that an extreme factor never overflows a conversion.
std::int32_t rawCodeFor(double physical, double scaleFactor);

} // namespace tovrin
