#pragma once

// One hour of one 38.4 kS/s bridge channel, the recording the replay
// benchmarks query: written by the recording writer in blocks of 64 samples
// anchored on the host time base with the device clock, a slow sine with a
// faster one on top and some noise.

#include "bench/paced_recording_writer.h"
#include "core/channel_descriptor.h"
#include "core/sample_block.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace bench {

inline constexpr std::uint64_t kHourRate = 38400;
inline constexpr std::uint64_t kHourSeconds = 3600;
inline constexpr std::size_t kHourSamplesPerBlock = 64; // as the instrument source hands them on
inline const std::string kHourChannelId = "VMT620-0001/bridge1";

inline void writeHour(const std::string& path, const std::string& metadata) {
    PacedRecordingWriter writer(path, metadata);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> noise(-150, 150);
    constexpr double kPi = 3.14159265358979323846;
    const double period = 1.0 / double(kHourRate);
    for (std::uint64_t first = 0; first < kHourRate * kHourSeconds; first += kHourSamplesPerBlock) {
        auto block = std::make_shared<tovrin::SampleBlock>();
        block->channelId = kHourChannelId;
        block->firstIndex = first;
        block->rate = {kHourRate, 1};
        block->timeAnchor = double(first) * period;
        block->samplePeriod = period;
        block->deviceTimeMs = static_cast<std::uint32_t>(first * 1000 / kHourRate);
        std::vector<std::int32_t> codes(kHourSamplesPerBlock);
        for (std::size_t i = 0; i < kHourSamplesPerBlock; ++i) {
            const double t = double(first + i) * period;
            codes[i] = static_cast<std::int32_t>(2.0e6 * std::sin(2.0 * kPi * 0.05 * t) +
                                                 3.0e5 * std::sin(2.0 * kPi * 7.0 * t)) +
                       noise(random);
        }
        block->values = std::move(codes);
        writer.push(std::move(block));
    }
    writer.finish();
}

} // namespace bench
