#pragma once

// Ten minutes of one 38.4 kS/s bridge channel as an instrument delivers it:
// 64-sample blocks of raw codes, a smooth signal with a few hundred codes of
// noise. Shared by the recording benchmarks.

#include "core/sample_block.h"
#include "recording/recording_writer.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace bench {

inline constexpr std::uint64_t kBridgeRate = 38400;
inline constexpr std::uint64_t kBridgeSeconds = 600;
inline constexpr std::size_t kSamplesPerBlock = 64;

inline std::vector<tovrin::SampleBlockPtr> bridgeBlocks(std::uint64_t seconds = kBridgeSeconds) {
    const std::uint64_t total = kBridgeRate * seconds;
    std::vector<tovrin::SampleBlockPtr> blocks;
    blocks.reserve(total / kSamplesPerBlock + 1);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> noise(-150, 150);
    constexpr double kPi = 3.14159265358979323846;
    for (std::uint64_t first = 0; first < total; first += kSamplesPerBlock) {
        auto block = std::make_shared<tovrin::SampleBlock>();
        block->channelId = "VMT620-0001/bridge1";
        block->firstIndex = first;
        block->rate = {kBridgeRate, 1};
        std::vector<std::int32_t> codes(kSamplesPerBlock);
        for (std::size_t i = 0; i < kSamplesPerBlock; ++i) {
            const double t = static_cast<double>(first + i) / static_cast<double>(kBridgeRate);
            const double smooth = 2.0e6 * std::sin(2.0 * kPi * 0.5 * t) + 3.0e5 * std::sin(2.0 * kPi * 7.0 * t);
            codes[i] = static_cast<std::int32_t>(smooth) + noise(random);
        }
        block->values = std::move(codes);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// Writes the blocks as a recording at `path` (replacing an older file).
// The queue budget is large because the benchmark pushes far faster than
// real time; the engine's 16 MiB holds for a live 38.4 kS/s stream.
inline void writeRecording(const std::string& path, const std::vector<tovrin::SampleBlockPtr>& blocks) {
    std::filesystem::remove(path);
    tovrin::RecordingWriter writer(std::uint64_t(1) << 34);
    writer.start(path, "{\"schemaVersion\":1,\"channels\":[{\"id\":\"VMT620-0001/bridge1\"}]}");
    for (const auto& block : blocks) {
        writer.push(block);
    }
    writer.stop();
    writer.join();
}

} // namespace bench
