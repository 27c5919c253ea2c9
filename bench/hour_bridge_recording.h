#pragma once

// One hour of one 38.4 kS/s bridge channel as the replay benchmarks read it:
// written once by the recording writer, its pages dropped from the page cache
// when a benchmark wants cold reads.

#include "core/channel_descriptor.h"
#include "core/sample_block.h"
#include "recording/recording_writer.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace hourrecording {

using tovrin::ChannelDescriptor;
using tovrin::SampleBlock;

inline constexpr std::uint64_t kRate = 38400;
inline constexpr std::uint64_t kSeconds = 3600;
inline constexpr std::size_t kSamplesPerBlock = 64; // as the instrument source hands them on
inline const std::string kChannelId = "VMT620-0001/bridge1";

inline ChannelDescriptor benchChannel() {
    ChannelDescriptor channel;
    channel.id = kChannelId;
    channel.rate = {kRate, 1};
    channel.gain = 32;
    channel.scale.revision = "nameplate-ratiometric-adc24";
    channel.scale.valid = true;
    channel.scale.factor = 2.5e-4;
    channel.scale.offset = -0.5;
    channel.bridgeLimitMvPerV = 2.0;
    return channel;
}

// The application's parser is built with the controller; the recording has exactly this channel.
inline std::vector<ChannelDescriptor> benchParser(const std::string&) {
    return {benchChannel()};
}

// Blocks of raw codes anchored on the host time base with the device clock: a
// slow sine with a faster one on top and some noise. Pushed at the pace the
// writer takes them, so that the queue stays small.
inline void writeHour(const std::string& path) {
    std::filesystem::remove(path);
    tovrin::RecordingWriter writer(std::uint64_t(1) << 32);
    writer.start(path, "{\"schemaVersion\":5,\"channels\":[]}");
    std::mt19937 random(42);
    std::uniform_int_distribution<int> noise(-150, 150);
    constexpr double kPi = 3.14159265358979323846;
    const double period = 1.0 / double(kRate);
    std::uint64_t pushed = 0;
    for (std::uint64_t first = 0; first < kRate * kSeconds; first += kSamplesPerBlock) {
        auto block = std::make_shared<SampleBlock>();
        block->channelId = kChannelId;
        block->firstIndex = first;
        block->rate = {kRate, 1};
        block->timeAnchor = double(first) * period;
        block->samplePeriod = period;
        block->deviceTimeMs = static_cast<std::uint32_t>(first * 1000 / kRate);
        std::vector<std::int32_t> codes(kSamplesPerBlock);
        for (std::size_t i = 0; i < kSamplesPerBlock; ++i) {
            const double t = double(first + i) * period;
            codes[i] = static_cast<std::int32_t>(2.0e6 * std::sin(2.0 * kPi * 0.05 * t) +
                                                 3.0e5 * std::sin(2.0 * kPi * 7.0 * t)) +
                       noise(random);
        }
        block->values = std::move(codes);
        writer.push(std::move(block));
        ++pushed;
        // A page holds one merged record of 4096 such blocks. Keep some 200000
        // queued: enough that the writer never waits for a page's deadline,
        // which would cut the records short.
        while (pushed > writer.status().blocksWritten * 4096 + 200000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    writer.stop();
    writer.join();
    if (writer.status().state != tovrin::RecordingWriter::State::Finished) {
        std::fprintf(stderr, "writing failed: %s\n", writer.status().error.c_str());
        std::exit(1);
    }
}

// Writes back and drops the file's cached pages, so that the next read comes from the disk.
inline void dropFromPageCache(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        std::perror("open");
        std::exit(1);
    }
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

} // namespace hourrecording
