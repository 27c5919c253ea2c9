#pragma once

// The recordings the recording benchmarks write and read, made through the
// writer as the engine makes them:
// - bridge frames: four bridge channels at 4800 S/s delivered one instrument
//   frame (32 samples) per channel at a time, raw codes only (the device's
//   voltage blocks verified against the derived ones, so not recorded);
// - with companions: the same, plus every "/voltage" block recorded after its
//   raw block, so that each frame gives two records per channel;
// - the largest group: four instruments at 38,400 S/s with companions, whose
//   frames carry 15 samples (20,480 blocks a second);
// - the tail-index worst case: 150000 records of one quiet ramp channel.
// The writer's page clock follows the samples pushed, so pages close after
// one second of acquisition as in a live recording, not at the page budget.

#include "core/sample_block.h"
#include "recording/recording_writer.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace bench {

inline constexpr std::uint64_t kBridgeRate = 4800;
inline constexpr std::size_t kBridgeChannels = 4;
inline constexpr std::size_t kFrameSamples = 32;
inline constexpr std::uint64_t kLargestGroupRate = 38400;
inline constexpr std::size_t kElectricalFrameSamples = 15;
inline constexpr double kNanovoltsPerCode = 59.604644775390625; // a bridge range of ±500 mV over 24 bits

// Built with append: a literal plus a string trips a false -Wrestrict of GCC 12.
inline std::string bridgeChannelId(std::size_t k) {
    std::string id("VMT620-0001/bridge");
    id.append(std::to_string(k + 1));
    return id;
}

inline std::string bridgeMetadata(bool withCompanions) {
    std::string text("{\"schemaVersion\":1,\"channels\":[");
    for (std::size_t k = 0; k < kBridgeChannels; ++k) {
        text.append(k == 0 ? "{\"id\":\"" : ",{\"id\":\"").append(bridgeChannelId(k)).append("\"}");
        if (withCompanions) {
            text.append(",{\"id\":\"").append(bridgeChannelId(k)).append("/voltage\"}");
        }
    }
    return text.append("]}");
}

// Frame after frame of the four channels: a slow load cycle with a few
// hundred codes of noise, each channel its own amplitude and phase.
class BridgeFrames {
public:
    explicit BridgeFrames(bool withCompanions, std::uint64_t rate = kBridgeRate,
                          std::size_t frameSamples = kFrameSamples)
        : withCompanions_(withCompanions), rate_(rate), frameSamples_(frameSamples) {}

    // The blocks of the next frame: each channel's raw block, followed by its
    // voltage block when companions are recorded.
    void next(std::vector<tovrin::SampleBlockPtr>& out) {
        constexpr double kPi = 3.14159265358979323846;
        for (std::size_t k = 0; k < kBridgeChannels; ++k) {
            auto block = std::make_shared<tovrin::SampleBlock>();
            block->channelId = bridgeChannelId(k);
            block->firstIndex = first_;
            block->rate = {rate_, 1};
            std::vector<std::int32_t> codes(frameSamples_);
            for (std::size_t i = 0; i < frameSamples_; ++i) {
                const double t = static_cast<double>(first_ + i) / static_cast<double>(rate_);
                const double load = (1.5e6 + 2.0e5 * static_cast<double>(k)) * std::sin(2.0 * kPi * 0.2 * t + static_cast<double>(k)) +
                                    4.0e4 * std::sin(2.0 * kPi * 9.0 * t);
                codes[i] = static_cast<std::int32_t>(load) + noise_(random_);
            }
            tovrin::SampleBlockPtr voltage;
            if (withCompanions_) {
                auto volts = std::make_shared<tovrin::SampleBlock>();
                volts->channelId = block->channelId;
                volts->channelId.append("/voltage");
                volts->firstIndex = first_;
                volts->rate = block->rate;
                std::vector<double> nanovolts(frameSamples_);
                for (std::size_t i = 0; i < frameSamples_; ++i) {
                    nanovolts[i] = static_cast<double>(codes[i]) * kNanovoltsPerCode;
                }
                volts->values = std::move(nanovolts);
                voltage = std::move(volts);
            }
            block->values = std::move(codes);
            out.push_back(std::move(block));
            if (voltage) {
                out.push_back(std::move(voltage));
            }
        }
        first_ += frameSamples_;
    }

    // Blocks of the given seconds of acquisition, frame by frame.
    std::vector<tovrin::SampleBlockPtr> seconds(std::uint64_t seconds) {
        std::vector<tovrin::SampleBlockPtr> blocks;
        const std::uint64_t frames = seconds * rate_ / frameSamples_;
        blocks.reserve(frames * kBridgeChannels * (withCompanions_ ? 2 : 1));
        for (std::uint64_t f = 0; f < frames; ++f) {
            next(blocks);
        }
        return blocks;
    }

private:
    bool withCompanions_;
    std::uint64_t rate_;
    std::size_t frameSamples_;
    std::uint64_t first_ = 0;
    std::mt19937 random_{42};
    std::uniform_int_distribution<int> noise_{-150, 150};
};

// The writer's page clock as a live recording sees it: the writer thread asks
// once for every block it takes, so each call moves the time on by the
// acquisition time one block stands for. (It also asks while it waits for
// blocks; the benchmark pushes far faster than the writer takes, so that
// seldom happens.)
inline tovrin::RecordingWriter::Clock acquisitionClock(double secondsPerBlock) {
    auto calls = std::make_shared<std::uint64_t>(0);
    return [calls, secondsPerBlock] {
        const double seconds = static_cast<double>((*calls)++) * secondsPerBlock;
        return std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
    };
}

inline double secondsPerBridgeBlock(bool withCompanions, std::uint64_t rate = kBridgeRate,
                                    std::size_t frameSamples = kFrameSamples) {
    return static_cast<double>(frameSamples) / static_cast<double>(rate) /
           static_cast<double>(kBridgeChannels * (withCompanions ? 2 : 1));
}

// The writer for one recording at `path` (replacing an older file), started.
// The queue budget is large because the benchmark pushes far faster than
// real time; the engine's budget holds for a live stream.
inline std::unique_ptr<tovrin::RecordingWriter> startRecording(const std::string& path, const std::string& metadata,
                                                               tovrin::RecordingWriter::Clock clock) {
    std::filesystem::remove(path);
    auto writer = std::make_unique<tovrin::RecordingWriter>(std::uint64_t(1) << 36, std::move(clock));
    writer->start(path, metadata);
    return writer;
}

inline void finishRecording(tovrin::RecordingWriter& writer) {
    writer.stop();
    writer.join();
}

// Writes the given seconds of bridge frames, made as they are pushed (the
// reader benchmarks time reading, not writing).
// `metadata` replaces the bare channel list when given.
inline void writeBridgeRecording(const std::string& path, std::uint64_t seconds, bool withCompanions,
                                 const std::string& metadata = {}) {
    auto writer = startRecording(path, metadata.empty() ? bridgeMetadata(withCompanions) : metadata,
                                 acquisitionClock(secondsPerBridgeBlock(withCompanions)));
    BridgeFrames frames(withCompanions);
    std::vector<tovrin::SampleBlockPtr> blocks;
    const std::uint64_t count = seconds * kBridgeRate / kFrameSamples;
    for (std::uint64_t f = 0; f < count; ++f) {
        blocks.clear();
        frames.next(blocks);
        for (auto& block : blocks) {
            writer->push(std::move(block));
        }
    }
    finishRecording(*writer);
}

// The tail index's worst case: kMaxTailEntries records of 64 samples of one
// channel, each its own record (every block starts after a gap). The codes
// are a quiet ramp: with noise, the statistics of so many entries would not
// compress under the tail index's 4 MiB bound and the writer would leave the
// index out.
inline void writeLargestTailIndexRecording(const std::string& path, std::size_t records) {
    auto writer = startRecording(path, "{\"schemaVersion\":1,\"channels\":[{\"id\":\"VMT620-0001/bridge1\"}]}", {});
    for (std::uint64_t k = 0; k < records; ++k) {
        auto block = std::make_shared<tovrin::SampleBlock>();
        block->channelId = "VMT620-0001/bridge1";
        block->firstIndex = k * 65;
        block->rate = {38400, 1};
        block->flags = tovrin::SampleFlags::gap;
        std::vector<std::int32_t> codes(64);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            codes[i] = static_cast<std::int32_t>(k % 1000 + i);
        }
        block->values = std::move(codes);
        writer->push(std::move(block));
    }
    finishRecording(*writer);
}

} // namespace bench
