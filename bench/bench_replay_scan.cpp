// Opening a recording by a scan (one cut short, or too long for its tail
// index) against the floor of reading the same bytes: every frame read with
// its CRC-32 checked and every page decompressed. Four instruments at
// 38,400 S/s in 15-sample frames, written frame by frame through
// RecordingWriter as the engine pushes them, with the metadata the instrument
// source's channels give and opened with the window's metadata reader: with
// every voltage block recorded (merged by the writer, and one record pair per
// frame as recordings written before that merge hold them) and with the
// voltage blocks left out.
// The work and the floor run alternately, several pairs in one process; the
// heap the opened archive holds is counted by a global allocator.
//
// TOVRIN_BENCH_SCAN_SECONDS sets the recording's length (60 by default),
// TOVRIN_BENCH_SCAN_PAIRS the number of pairs (9 by default);
// TOVRIN_MAX_PROCESSOR_LEVEL runs the narrower copies of the vector code.
#include "paired_timing.h"

#include "core/processor_features.h"
#include "desktop/controller/recording_metadata_reader.h"
#include "recording/recording_decoding.h"
#include "recording/recording_reader.h"
#include "recording/replay_archive.h"

#include "instrument_recording.h"
#include "live_heap_bytes.h"
#include "scratch_file.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

using benchheap::liveHeapBytes;

namespace {

using tovrin::ChannelDescriptor;

constexpr std::size_t kInstruments = 4;
constexpr double kGoal = 3.0;

enum Layout { kVoltageMerged = 0, kVoltageRecordPerFrame = 1, kVoltageLeftOut = 2 };
const char* const kLayoutNames[] = {"voltage blocks recorded", "voltage blocks recorded, one record pair per frame",
                                    "voltage blocks left out"};

std::uint64_t fromEnvironment(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && std::atoi(text) > 0 ? static_cast<std::uint64_t>(std::atoi(text)) : fallback;
}

std::vector<ChannelDescriptor> benchChannels() { return bench::instrumentChannels(kInstruments); }

void writeRecording(const std::string& path, Layout layout, std::uint64_t seconds) {
    const bench::VoltageBlocks voltageBlocks[] = {bench::VoltageBlocks::recorded,
                                                  bench::VoltageBlocks::recordedOnePairPerFrame,
                                                  bench::VoltageBlocks::leftOut};
    bench::writeInstrumentRecording(path, kInstruments, voltageBlocks[layout], seconds);
}

// The process's resident set (VmRSS), in bytes.
double residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atof(line.c_str() + 6) * 1024.0;
        }
    }
    return 0.0;
}

// The same file without its tail index: its footer names none.
void dropTailIndex(const std::string& path) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    const auto size = static_cast<std::streamoff>(std::filesystem::file_size(path));
    const std::streamoff tailOffsetField = size - 4 - 8; // the footer's last field, before its CRC
    file.seekp(tailOffsetField);
    const char zero[8] = {};
    file.write(zero, 8);
    // The footer's CRC covers its type, length and payload: write it again.
    const std::streamoff footerStart = size - static_cast<std::streamoff>(tovrin::kFooterPayloadBytes) - 4 - 5;
    file.seekg(footerStart);
    std::vector<char> head(5 + tovrin::kFooterPayloadBytes);
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    const std::uint32_t crc = tovrin::recordingCrc32(reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
    const char bytes[4] = {char(crc & 0xFF), char((crc >> 8) & 0xFF), char((crc >> 16) & 0xFF), char(crc >> 24)};
    file.seekp(size - 4);
    file.write(bytes, 4);
}

// Every frame read and checked, every page decompressed; returns the pages.
std::uint64_t readFloor(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    const std::uint64_t size = std::filesystem::file_size(path);
    stream.seekg(static_cast<std::streamoff>(tovrin::kRecordingMagicSize));
    std::vector<std::uint8_t> frame;
    std::vector<std::uint8_t> page;
    std::uint64_t pages = 0;
    for (;;) {
        const auto at = static_cast<std::uint64_t>(stream.tellg());
        if (!tovrin::readRecordingFrame(stream, frame, size - at).empty()) {
            break;
        }
        if (frame[0] == tovrin::RecordingFrameType::pageCompressed) {
            tovrin::decodeRecordingPage(frame.data() + 5, frame.size() - 5, page);
            ++pages;
        } else if (frame[0] == tovrin::RecordingFrameType::footer) {
            break;
        }
    }
    return pages;
}

void BM_ReplayScanAgainstReading(benchmark::State& state) {
    const auto layout = static_cast<Layout>(state.range(0));
    const std::uint64_t seconds = fromEnvironment("TOVRIN_BENCH_SCAN_SECONDS", 60);
    const auto pairs = static_cast<int>(fromEnvironment("TOVRIN_BENCH_SCAN_PAIRS", benchtiming::kMinimumPairs));
    const std::string path = bench::scratchFile("bench_replay_scan_" + std::to_string(state.range(0)));
    writeRecording(path, layout, seconds);
    // The open as it comes from the writer, from its tail index where it has one.
    const bool hasTailIndex = tovrin::RecordingReader(path).loadTailIndex().has_value();
    const double tailOpenSeconds = benchtiming::threadSeconds(
        [&] { const tovrin::desktop::ReplayArchive archive(path, &tovrin::desktop::parseRecordingMetadata); });
    dropTailIndex(path);

    std::vector<double> floorSeconds;
    std::vector<double> loadSeconds;
    std::vector<double> ratios;
    double heldBytes = 0.0;
    std::uint64_t entries = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < pairs; ++pair) {
            floorSeconds.push_back(benchtiming::threadSeconds([&] { benchmark::DoNotOptimize(readFloor(path)); }));
            const std::int64_t before = liveHeapBytes.load();
            std::unique_ptr<tovrin::desktop::ReplayArchive> archive;
            loadSeconds.push_back(benchtiming::threadSeconds(
                [&] { archive = std::make_unique<tovrin::desktop::ReplayArchive>(path, &tovrin::desktop::parseRecordingMetadata); }));
            heldBytes = double(liveHeapBytes.load() - before);
            if (!archive->scanResult().complete) {
                state.SkipWithError("scan incomplete");
            }
            entries = 0;
            for (const ChannelDescriptor& channel : benchChannels()) {
                entries += archive->channelIndex(channel.id)->entries.size();
            }
            ratios.push_back(loadSeconds.back() / floorSeconds.back());
        }
    }
    const benchtiming::Spread ratio = benchtiming::spreadOf(ratios);
    const benchtiming::Spread load = benchtiming::spreadOf(loadSeconds);
    const benchtiming::Spread floor = benchtiming::spreadOf(floorSeconds);
    state.counters["scan_over_reading"] = ratio.median;
    state.counters["index_bytes"] = heldBytes;
    const char* const levelNames[] = {"SSE2", "SSE4.2", "AVX2", "AVX-512"};
    std::printf("%s, %ju s, %s: file %.1f MB, %ju entries, archive holds %.1f MB\n", kLayoutNames[layout],
                static_cast<std::uintmax_t>(seconds), levelNames[static_cast<int>(tovrin::processorLevelInUse())], double(std::filesystem::file_size(path)) / 1e6,
                static_cast<std::uintmax_t>(entries), heldBytes / 1e6);
    if (hasTailIndex) {
        std::printf("open from the tail index %.1f ms\n", tailOpenSeconds * 1e3);
    } else {
        std::printf("no tail index: the writer's file opens by a scan\n");
    }
    std::printf("resident after the last load %.1f MB\n", residentBytes() / 1e6);
    std::printf("scanned load %.3f s (min %.3f, max %.3f); reading %.3f s (min %.3f, max %.3f)\n", load.median,
                load.minimum, load.maximum, floor.median, floor.minimum, floor.maximum);
    benchtiming::printAgainstGoal("scanned load / reading", ratio, ratios.size(), "<=", kGoal,
                                  ratio.median <= kGoal);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReplayScanAgainstReading)
    ->Arg(kVoltageMerged)
    ->Arg(kVoltageRecordPerFrame)
    ->Arg(kVoltageLeftOut)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
