// Recording writer throughput: the sample encoder, the CRC-32 (against zlib's),
// and ten minutes of a 38.4 kS/s bridge channel written end to end, compared
// with plain zstd level-9 compression of the same page bytes.
#include "bridge_recording_signal.h"

#include "core/crc32.h"
#include "recording/recording_format.h"

#include <benchmark/benchmark.h>
#include <zlib.h>
#include <zstd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr std::size_t kMiB = 1 << 20;

std::vector<std::uint8_t> randomMiB() {
    std::vector<std::uint8_t> bytes(kMiB);
    std::mt19937 random(1);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

void BM_EncodePageSamples32(benchmark::State& state) {
    const auto blocks = bench::bridgeBlocks(7);
    std::vector<std::int32_t> samples;
    for (const auto& block : blocks) {
        const auto& codes = std::get<0>(block->values);
        samples.insert(samples.end(), codes.begin(), codes.end());
    }
    samples.resize(kMiB / 4); // 1 MiB of samples
    std::vector<std::uint8_t> target;
    target.reserve(kMiB);
    for (auto _ : state) {
        target.clear();
        tovrin::encodePageSamples32(target, samples, tovrin::kPageRecordKind);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMiB));
}
BENCHMARK(BM_EncodePageSamples32);

void BM_Crc32(benchmark::State& state) {
    const auto bytes = randomMiB();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tovrin::crc32(bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMiB));
}
BENCHMARK(BM_Crc32);

void BM_ZlibCrc32(benchmark::State& state) {
    const auto bytes = randomMiB();
    for (auto _ : state) {
        benchmark::DoNotOptimize(::crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMiB));
}
BENCHMARK(BM_ZlibCrc32);

// Decoded page payloads of a written file, to compress them again with plain zstd.
std::vector<std::vector<std::uint8_t>> pagesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::vector<std::uint8_t>> pages;
    std::size_t at = 8;
    while (at + 9 <= file.size()) {
        const std::uint8_t type = file[at];
        std::uint32_t length = 0;
        std::memcpy(&length, &file[at + 1], 4);
        const std::uint8_t* payload = &file[at + 5];
        if (type == 3) {
            pages.emplace_back(payload, payload + length);
        } else if (type == 4) {
            std::vector<std::uint8_t> page(ZSTD_getFrameContentSize(payload, length));
            ZSTD_decompress(page.data(), page.size(), payload, length);
            pages.push_back(std::move(page));
        }
        at += 9 + length;
    }
    return pages;
}

void BM_WriterTenMinutesBridge(benchmark::State& state) {
    const auto blocks = bench::bridgeBlocks();
    const std::string path = (std::filesystem::temp_directory_path() / "bench_recording_writer.tov").string();
    double writerSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench::writeRecording(path, blocks);
        writerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const auto pages = pagesOf(path);
    ZSTD_CCtx* context = ZSTD_createCCtx();
    std::vector<std::uint8_t> out;
    std::size_t pageBytes = 0;
    std::size_t zstdBytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& page : pages) {
        out.resize(ZSTD_compressBound(page.size()));
        zstdBytes += ZSTD_compressCCtx(context, out.data(), out.size(), page.data(), page.size(), 9);
        pageBytes += page.size();
    }
    const double zstdSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ZSTD_freeCCtx(context);
    const double samples = static_cast<double>(bench::kBridgeRate * bench::kBridgeSeconds);
    const auto fileBytes = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    const double ratio = zstdSeconds / writerSeconds;
    state.counters["samples_per_s"] = samples / writerSeconds;
    state.counters["ratio_to_zstd"] = ratio;
    std::printf("writer: %.0f samples/s (%.2f s for 10 min of 38.4 kS/s, %zu pages, file %ju bytes)\n",
                samples / writerSeconds, writerSeconds, pages.size(), static_cast<std::uintmax_t>(fileBytes));
    std::printf("plain zstd level 9 of the same %zu page bytes: %.2f s -> %zu bytes\n", pageBytes, zstdSeconds,
                zstdBytes);
    std::printf("writer speed / plain zstd speed = %.3f (target >= 0.8: %s)\n", ratio, ratio >= 0.8 ? "met" : "MISSED");
}
BENCHMARK(BM_WriterTenMinutesBridge)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
