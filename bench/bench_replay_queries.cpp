// The replay queries on one hour of one 38.4 kS/s bridge channel, written
// once by the recording writer and opened as an archive: the envelope of the
// whole channel in 1600 points, the cursor value in the middle of the
// recording with the file dropped from the page cache first, and the range
// statistics of the whole recording. Each is timed over several rounds and
// compared with its limit of 5 ms.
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

constexpr std::uint64_t kRate = 38400;
constexpr std::uint64_t kSeconds = 3600;
constexpr std::size_t kSamplesPerBlock = 64; // as the instrument source hands them on
constexpr int kRounds = 15;
constexpr double kLimitMs = 5.0;
const std::string kChannelId = "VMT620-0001/bridge1";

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

// Blocks of raw codes anchored on the host time base with the device clock: a
// slow sine with a faster one on top and some noise. Pushed at the pace the
// writer takes them, so that the queue stays small.
void writeHour(const std::string& path) {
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
