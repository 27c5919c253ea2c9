// The replay queries on one hour of one 38.4 kS/s bridge channel, written
// once by the recording writer and opened as an archive: the envelope of the
// whole channel in 1600 points, the cursor value in the middle of the
// recording with the file dropped from the page cache first, and the range
// statistics of the whole recording. Each is timed over several rounds and
// compared with its limit of 5 ms.
#include "bench/replay_hour_recording.h"
#include "recording/recording_writer.h"
#include "recording/replay_archive.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using tovrin::ChannelDescriptor;
using tovrin::SampleBlock;

constexpr std::uint64_t kRate = bench::kHourRate;
constexpr std::uint64_t kSeconds = bench::kHourSeconds;
constexpr int kRounds = 15;
constexpr double kLimitMs = 5.0;
const std::string kChannelId = bench::kHourChannelId;

ChannelDescriptor benchChannel() {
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
std::vector<ChannelDescriptor> benchParser(const std::string&) {
    return {benchChannel()};
}

void writeHour(const std::string& path) {
    bench::writeHour(path, "{\"schemaVersion\":5,\"channels\":[]}");
}

// Writes back and drops the file's cached pages, so that the next read comes from the disk.
void dropFromPageCache(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        std::perror("open");
        std::exit(1);
    }
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

double threadCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// Wall time is what the limit is about; the thread's CPU time beside it
// shows how much of a miss is other load on the machine or waiting for the disk.
struct Timings {
    std::vector<double> ms;
    std::vector<double> cpuMs;

    void time(const std::function<void()>& work) {
        const double cpuStart = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpuMs.push_back(threadCpuMs() - cpuStart);
    }

    void report(const char* what) {
        std::sort(ms.begin(), ms.end());
        std::sort(cpuMs.begin(), cpuMs.end());
        const double median = ms[ms.size() / 2];
        std::printf("%-48s median %.3f ms (min %.3f, max %.3f; CPU median %.3f) over %zu rounds;"
                    " / limit %.0f ms = %.3f: %s\n",
                    what, median, ms.front(), ms.back(), cpuMs[cpuMs.size() / 2], ms.size(), kLimitMs,
                    median / kLimitMs, median <= kLimitMs ? "met" : "MISSED");
    }
};

void BM_ReplayQueriesHourOneChannel(benchmark::State& state) {
    const std::string path = (std::filesystem::temp_directory_path() / "bench_replay_queries.tov").string();
    writeHour(path);
    const tovrin::desktop::ReplayArchive archive(path, &benchParser);
    if (!archive.scanResult().complete) {
        state.SkipWithError("recording incomplete");
        return;
    }
    const double end = double(kSeconds);

    Timings envelope;
    Timings cursor;
    Timings statistics;
    std::size_t envelopeSize = 0;
    std::uint64_t statisticsCount = 0;
    bool cursorFound = true;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            envelope.time([&] { envelopeSize = archive.envelopePoints(kChannelId, 0.0, end).size(); });
            // A different page each round, so that the archive's own page cache misses too.
            const double at = end / 2 + 17.0 * round + 0.123;
            dropFromPageCache(path);
            cursor.time(
                [&] { cursorFound = archive.cursorValues(kChannelId, at).has_value() && cursorFound; });
            statistics.time([&] { statisticsCount = archive.rangeStatistics(kChannelId, 0.0, end).count; });
        }
    }
    if (!cursorFound || envelopeSize == 0 || statisticsCount != kRate * kSeconds) {
        state.SkipWithError("a query gave no answer");
    }
    std::printf("file: %ju bytes, %zu entries; envelope of %zu points, statistics of %ju samples\n",
                static_cast<std::uintmax_t>(std::filesystem::file_size(path)),
                archive.channelIndex(kChannelId)->entries.size(), envelopeSize,
                static_cast<std::uintmax_t>(statisticsCount));
    envelope.report("envelopePoints, whole hour, 1600 points:");
    cursor.report("cursorValues, mid-recording, cold page cache:");
    statistics.report("rangeStatistics, whole hour:");
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReplayQueriesHourOneChannel)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
