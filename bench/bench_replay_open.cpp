// Opening one hour of four 4800 S/s bridge channels for replay: the open from
// the tail index against indexing the same file by a full scan (the replay
// scan with a sink that appends every block to a fresh index), run
// alternately; and the heap bytes the opened archive holds, counted by a
// global allocator, against the bytes of the samples (4 per raw code).
#include "recording/replay_archive.h"
#include "recording/replay_index.h"

#include "live_heap_bytes.h"
#include "paced_recording_writer.h"
#include "scratch_file.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

using benchheap::liveHeapBytes;

namespace {

using tovrin::ChannelDescriptor;
using tovrin::SampleBlock;
using tovrin::SampleBlockPtr;

// Together with the frame size these fix the file: 4800 * 3600 = 17,280,000 samples per channel,
// cut into 540,000 blocks of 32, so 2,160,000 blocks over the four channels.
constexpr std::uint64_t kRate = 4800;
constexpr std::uint64_t kSeconds = 3600;
constexpr std::size_t kChannels = 4;
constexpr std::size_t kSamplesPerFrame = 32; // one raw sample frame of the instrument
// Odd, so that the middle element of the sorted results is the median itself.
constexpr int kPairs = 9;

// The ids built here must equal those writeHour puts on its blocks, since entryCount looks the
// channels up by them.
std::vector<ChannelDescriptor> benchChannels() {
    std::vector<ChannelDescriptor> channels(kChannels);
    for (std::size_t c = 0; c < kChannels; ++c) {
        ChannelDescriptor& channel = channels[c];
        channel.id = "VMT620-0001/bridge" + std::to_string(c + 1);
        channel.rate = {kRate, 1};
        channel.gain = 32;
        channel.scale.revision = "nameplate-ratiometric-adc24";
        channel.scale.valid = true;
        channel.scale.factor = 1.0e-4 * double(c + 1);
        channel.scale.offset = -0.5;
        channel.bridgeLimitMvPerV = 2.0;
    }
    return channels;
}

// The application's parser is built with the controller; the benchmark's
// recording has exactly these channels.
std::vector<ChannelDescriptor> benchParser(const std::string&) { return benchChannels(); }

// Frames of 32 codes per channel, anchored on the host time base with the
// device clock, a slow signal with some noise.
void writeHour(const std::string& path) {
    // The metadata lists no channels. The descriptors come from benchParser, which ignores its
    // argument.
    bench::PacedRecordingWriter writer(path, "{\"schemaVersion\":5,\"channels\":[]}");
    std::uint32_t noise = 12345;
    const double period = 1.0 / double(kRate);
    // The outer loop steps through time and the inner one through channels, so the four channels'
    // blocks alternate in the file. kRate * kSeconds is a multiple of 32, so the last frame is
    // full.
    for (std::uint64_t first = 0; first < kRate * kSeconds; first += kSamplesPerFrame) {
        for (std::size_t c = 0; c < kChannels; ++c) {
            auto block = std::make_shared<SampleBlock>();
            block->channelId = "VMT620-0001/bridge" + std::to_string(c + 1);
            block->firstIndex = first;
            block->rate = {kRate, 1};
            block->timeAnchor = double(first) * period;
            block->samplePeriod = period;
            // Whole milliseconds, rounded down: a frame lasts 6.67 ms, so the first blocks carry
            // 0, 6, 13 and 20. The product is formed in 64 bits because first * 1000 outgrows 32
            // bits within the hour; the quotient stays below 3,600,000.
            block->deviceTimeMs = static_cast<std::uint32_t>(first * 1000 / kRate);
            std::vector<std::int32_t> codes(kSamplesPerFrame);
            for (std::size_t i = 0; i < kSamplesPerFrame; ++i) {
                // Unsigned wraparound is intended here. The fixed seed gives the same codes on
                // every run.
                noise = noise * 1664525u + 1013904223u;
                // A ramp that restarts every 96,000 samples (20 s) and runs from -1,920,000 to
                // 1,919,960.
                const std::int64_t slow = std::int64_t((first + i) % 96000) * 40 - 1920000;
                // Channel c scales the ramp by (c + 1) / 2, so the fourth reaches about 3.84
                // million either way, which still fits a signed 24-bit code. The top nine bits of
                // the noise, less 256, add -256 to 255.
                codes[i] = static_cast<std::int32_t>(slow * std::int64_t(c + 1) / 2 + std::int32_t(noise >> 23) - 256);
            }
            block->values = std::move(codes);
            writer.push(std::move(block));
        }
    }
    writer.finish();
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sums the index entries over the four channels. The lookup result is dereferenced unchecked, so
// every channel must be in the archive.
std::uint64_t entryCount(const tovrin::desktop::ReplayArchive& archive) {
    std::uint64_t entries = 0;
    for (const ChannelDescriptor& channel : benchChannels()) {
        entries += archive.channelIndex(channel.id)->entries.size();
    }
    return entries;
}

// Writes the file once, then times both ways of indexing it in pairs, so that a slow spell of the
// machine tends to touch both halves of a ratio. The heap is measured afterwards on a separate
// archive.
void BM_ReplayOpenHourFourChannels(benchmark::State& state) {
    const std::string path = bench::scratchFile("bench_replay_open");
    writeHour(path);
    const double sampleBytes = 4.0 * double(kRate * kSeconds * kChannels);

    std::vector<double> fastSeconds;
    std::vector<double> scanSeconds;
    std::vector<double> ratios;
    std::uint64_t fastEntries = 0;
    std::uint64_t scanEntries = 0;
    for (auto _ : state) {
        fastSeconds.clear();
        scanSeconds.clear();
        ratios.clear();
        for (int pair = 0; pair < kPairs; ++pair) {
            auto start = std::chrono::steady_clock::now();
            {
                const tovrin::desktop::ReplayArchive archive(path, &benchParser);
                // Read before the entries are counted, so the time covers the constructor alone.
                fastSeconds.push_back(secondsSince(start));
                fastEntries = entryCount(archive);
                if (!archive.scanResult().complete) {
                    state.SkipWithError("tail index not used");
                }
            }

            // The archive only lends its scan; the appending sink fills a fresh index.
            tovrin::desktop::ReplayArchive lender(path, &benchParser);
            // Restarted after the lender is open, so its own open is not charged to the scan.
            // Opening the reader and resolving the channels are.
            start = std::chrono::steady_clock::now();
            tovrin::RecordingReader reader(path);
            tovrin::desktop::ReplayIndex index;
            std::mutex indexMutex;
            index.resolveChannels(lender.scanResult().metadata, &benchParser);
            const auto result = lender.scanWithReader(
                reader,
                [&](const tovrin::RecordingLocation& blockLocation, const tovrin::RecordingLocation& companion,
                    const SampleBlockPtr& block, bool derived) {
                    // Lets one call at a time into the index, whichever thread the scan calls the
                    // sink from. The locking is part of the scan time.
                    const std::lock_guard lock(indexMutex);
                    index.appendBlock(blockLocation, companion, block, derived);
                },
                nullptr, {});
            scanSeconds.push_back(secondsSince(start));
            scanEntries = 0;
            for (const auto& [id, channel] : index.channels()) {
                scanEntries += channel.entries.size();
            }
            if (!result.complete) {
                state.SkipWithError("scan incomplete");
            }
            // Formed within the pair, before the sorting below separates the two times.
            ratios.push_back(scanSeconds.back() / fastSeconds.back());
        }
    }

    // Taken once the loop's archives and index are destroyed, so the difference is what this one
    // archive still holds, including the object itself, which make_unique puts on the heap.
    const std::int64_t before = liveHeapBytes.load();
    const auto archive = std::make_unique<tovrin::desktop::ReplayArchive>(path, &benchParser);
    const double archiveBytes = double(liveHeapBytes.load() - before);

    // After sorting, front is the minimum, back the maximum and element 4 of 9 the median.
    std::sort(fastSeconds.begin(), fastSeconds.end());
    std::sort(scanSeconds.begin(), scanSeconds.end());
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    // The samples take 276,480,000 bytes, so the 5 % target allows 13,824,000 bytes of heap.
    const double memoryShare = archiveBytes / sampleBytes;
    state.counters["scan_over_fast"] = median;
    state.counters["index_bytes"] = archiveBytes;
    std::printf("file: %ju bytes, %ju entries (scan built %ju)\n",
                static_cast<std::uintmax_t>(std::filesystem::file_size(path)), static_cast<std::uintmax_t>(fastEntries),
                static_cast<std::uintmax_t>(scanEntries));
    std::printf("open from tail index: median %.2f ms (min %.2f, max %.2f); full scan: median %.1f ms (min %.1f, max %.1f)\n",
                fastSeconds[fastSeconds.size() / 2] * 1e3, fastSeconds.front() * 1e3, fastSeconds.back() * 1e3,
                scanSeconds[scanSeconds.size() / 2] * 1e3, scanSeconds.front() * 1e3, scanSeconds.back() * 1e3);
    std::printf("scan time / fast open time over %d pairs: median %.1f (min %.1f, max %.1f); target >= 20: %s\n", kPairs,
                median, ratios.front(), ratios.back(), median >= 20.0 ? "met" : "MISSED");
    std::printf("heap held by the opened archive: %.0f bytes = %.4f %% of %.0f sample bytes; target <= 5 %%: %s\n",
                archiveBytes, memoryShare * 100.0, sampleBytes, memoryShare <= 0.05 ? "met" : "MISSED");
    std::filesystem::remove(path);
}
// One iteration is enough, as the repeats are the pairs inside it.
BENCHMARK(BM_ReplayOpenHourFourChannels)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
