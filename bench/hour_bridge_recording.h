#pragma once

// The hour of one 38.4 kS/s bridge channel that the replay benchmarks read,
// opened with this one channel and no metadata of its own; its pages dropped
// from the page cache when a benchmark wants cold reads.

#include "bench/replay_hour_recording.h"
#include "core/channel_descriptor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace hourrecording {

using tovrin::ChannelDescriptor;

inline constexpr std::uint64_t kRate = bench::kHourRate;
inline constexpr std::uint64_t kSeconds = bench::kHourSeconds;
inline const std::string kChannelId = bench::kHourChannelId;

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

inline void writeHour(const std::string& path) {
    bench::writeHour(path, "{\"schemaVersion\":5,\"channels\":[]}");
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
