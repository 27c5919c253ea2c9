// Recording reader throughput: a full scan of ten minutes of a 38.4 kS/s
// bridge channel against zstd decompressing the same pages plus CRC-32 over
// the file, and loading the tail index of a file of 150000 records.
#include "bridge_recording_signal.h"

#include "core/crc32.h"
#include "recording/recording_reader.h"

#include <benchmark/benchmark.h>
#include <zstd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::vector<std::uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What zstd and the checksum alone need for the file: decompress every
// compressed page and run CRC-32 over all bytes.
double baselineSeconds(const std::vector<std::uint8_t>& file) {
    ZSTD_DCtx* context = ZSTD_createDCtx();
    std::vector<std::uint8_t> page(0x400000);
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(tovrin::crc32(file.data(), file.size()));
    std::size_t at = 8;
    while (at + 9 <= file.size()) {
        std::uint32_t length = 0;
        std::memcpy(&length, &file[at + 1], 4);
        if (file[at] == 4) {
            benchmark::DoNotOptimize(
                ZSTD_decompressDCtx(context, page.data(), page.size(), &file[at + 5], length));
        }
        at += 9 + length;
    }
    const double elapsed = seconds(std::chrono::steady_clock::now() - start);
    ZSTD_freeDCtx(context);
    return elapsed;
}

void BM_ScanTenMinutesBridge(benchmark::State& state) {
    const std::string path = (std::filesystem::temp_directory_path() / "bench_recording_reader.tov").string();
    bench::writeRecording(path, bench::bridgeBlocks());
    const auto file = readAll(path);
    double scanSeconds = 0;
    std::uint64_t samples = 0;
    tovrin::RecordingReader reader(path);
    for (auto _ : state) {
        samples = 0;
        const auto start = std::chrono::steady_clock::now();
        const auto result = reader.scan(
            [&](const std::string&, const tovrin::RecordingLocation&, tovrin::SampleBlockPtr block) {
                samples += block->sampleCount();
            },
            std::numeric_limits<std::uint64_t>::max(), {});
        scanSeconds = seconds(std::chrono::steady_clock::now() - start);
        if (!result.complete) {
            state.SkipWithError("scan incomplete");
        }
    }
    const double baseline = baselineSeconds(file);
    const double ratio = baseline / scanSeconds;
    state.counters["samples_per_s"] = static_cast<double>(samples) / scanSeconds;
    state.counters["ratio_to_baseline"] = ratio;
    std::printf("scan: %.3f s for %ju samples (%zu bytes); zstd decompress + CRC-32: %.3f s\n", scanSeconds,
                static_cast<std::uintmax_t>(samples), file.size(), baseline);
    std::printf("baseline time / scan time = %.3f (target >= 0.6: %s)\n", ratio, ratio >= 0.6 ? "met" : "MISSED");
    std::filesystem::remove(path);
}
BENCHMARK(BM_ScanTenMinutesBridge)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LoadTailIndex150000(benchmark::State& state) {
    const std::string path = (std::filesystem::temp_directory_path() / "bench_recording_tail.tov").string();
    // 150000 blocks of 64 samples, each its own record (every block starts
    // after a gap). The codes are ramps: noisy statistics in every entry would
    // not compress under the tail index's 4 MiB bound.
    std::vector<tovrin::SampleBlockPtr> blocks;
    for (std::uint64_t k = 0; k < 150000; ++k) {
        auto block = std::make_shared<tovrin::SampleBlock>();
        block->channelId = "VMT620-0001/bridge1";
        block->firstIndex = k * 65;
        block->rate = {bench::kBridgeRate, 1};
        block->flags = tovrin::SampleFlags::gap;
        std::vector<std::int32_t> codes(64);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            codes[i] = static_cast<std::int32_t>(k % 1000 + i);
        }
        block->values = std::move(codes);
        blocks.push_back(std::move(block));
    }
    bench::writeRecording(path, blocks);
    tovrin::RecordingReader reader(path);
    std::size_t entries = 0;
    double last = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto tail = reader.loadTailIndex();
        last = seconds(std::chrono::steady_clock::now() - start);
        entries = tail ? tail->entries.size() : 0;
        benchmark::DoNotOptimize(entries);
    }
    if (entries != 150000) {
        state.SkipWithError("tail index missing");
    }
    std::printf("tail index of %zu records loaded in %.1f ms\n", entries, last * 1000.0);
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadTailIndex150000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
