// Recording writer throughput: the sample encoder, the CRC-32, and the writer
// end to end on ten minutes of the realistic recording (four bridge channels
// at 4800 S/s in one-frame blocks, raw codes, one-second pages), paired with
// plain zstd level 9 compressing the same page bytes. Goal: the writer at
// least 0.8 times as fast as zstd alone.
// And the writer against the largest group's stream: four instruments at
// 38,400 S/s with their voltage companions arrive as 20,480 blocks of 15
// samples a second; the writer, all its threads' CPU time counted, should
// take them at least five times as fast as they come, so that it catches up
// after a delay while sharing one core with the rest of the program.
#include "bridge_recording_signal.h"
#include "paired_timing.h"
#include "scratch_file.h"

#include "core/crc32.h"
#include "recording/recording_format.h"

#include <benchmark/benchmark.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr std::size_t kMiB = 1 << 20;
constexpr std::uint64_t kWriterSeconds = 600;
constexpr double kWriterGoal = 0.8;
constexpr std::uint64_t kGroupSeconds = 10;
constexpr double kGroupGoal = 5.0;

std::vector<std::uint8_t> randomMiB() {
    std::vector<std::uint8_t> bytes(kMiB);
    std::mt19937 random(1);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

void BM_EncodePageSamples32(benchmark::State& state) {
    const auto blocks = bench::BridgeFrames(false).seconds(60);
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
        benchmark::DoNotOptimize(::crc32_z(0L, bytes.data(), bytes.size()));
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
        if (type == tovrin::RecordingFrameType::pageRaw) {
            pages.emplace_back(payload, payload + length);
        } else if (type == tovrin::RecordingFrameType::pageCompressed) {
            std::vector<std::uint8_t> page(ZSTD_getFrameContentSize(payload, length));
            ZSTD_decompress(page.data(), page.size(), payload, length);
            pages.push_back(std::move(page));
        }
        at += 9 + length;
    }
    return pages;
}

// Pushing every block and waiting for the finished file, on all threads.
double writerSeconds(const std::string& path, const std::vector<tovrin::SampleBlockPtr>& blocks,
                     bool withCompanions = false, double secondsPerBlock = bench::secondsPerBridgeBlock(false)) {
    return benchtiming::processSeconds([&] {
        auto writer = bench::startRecording(path, bench::bridgeMetadata(withCompanions),
                                            bench::acquisitionClock(secondsPerBlock));
        for (const auto& block : blocks) {
            writer->push(block);
        }
        bench::finishRecording(*writer);
        if (writer->status().state != tovrin::RecordingWriter::State::Finished) {
            std::fprintf(stderr, "writer failed: %s\n", writer->status().error.c_str());
        }
    });
}

// Plain zstd level 9, one reused context, over the same pages.
double zstdSeconds(const std::vector<std::vector<std::uint8_t>>& pages, std::size_t& compressedBytes) {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    std::vector<std::uint8_t> out(ZSTD_compressBound(tovrin::kMaxFramePayload));
    compressedBytes = 0;
    const double seconds = benchtiming::threadSeconds([&] {
        for (const auto& page : pages) {
            compressedBytes += ZSTD_compressCCtx(context, out.data(), out.size(), page.data(), page.size(), 9);
        }
    });
    ZSTD_freeCCtx(context);
    return seconds;
}

void BM_WriterRealisticPairedWithZstd(benchmark::State& state) {
    const auto blocks = bench::BridgeFrames(false).seconds(kWriterSeconds);
    const std::string path = bench::scratchFile("bench_recording_writer");
    std::vector<double> ratios;
    std::vector<double> writerTimes;
    std::size_t pageCount = 0;
    std::size_t pageBytes = 0;
    std::size_t zstdBytes = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < benchtiming::kMinimumPairs; ++pair) {
            const double writer = writerSeconds(path, blocks);
            const auto pages = pagesOf(path);
            const double zstd = zstdSeconds(pages, zstdBytes);
            ratios.push_back(zstd / writer);
            writerTimes.push_back(writer);
            pageCount = pages.size();
            pageBytes = 0;
            for (const auto& page : pages) {
                pageBytes += page.size();
            }
        }
    }
    const auto fileBytes = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    const double samples = static_cast<double>(kWriterSeconds * bench::kBridgeRate * bench::kBridgeChannels);
    const benchtiming::Spread writer = benchtiming::spreadOf(writerTimes);
    const benchtiming::Spread ratio = benchtiming::spreadOf(ratios);
    state.counters["ratio_to_zstd"] = ratio.median;
    std::printf("writer: %.0f s of 4 bridge channels at %llu S/s in %zu-sample blocks: median %.3f s CPU "
                "(%.1f M samples/s); %zu pages, %zu page bytes, zstd level 9 gives %zu bytes, file %ju bytes\n",
                static_cast<double>(kWriterSeconds), static_cast<unsigned long long>(bench::kBridgeRate),
                bench::kFrameSamples, writer.median, samples / writer.median * 1e-6, pageCount, pageBytes, zstdBytes,
                static_cast<std::uintmax_t>(fileBytes));
    benchtiming::printAgainstGoal("P1 writer speed / plain zstd level 9 speed", ratio, ratios.size(), ">=",
                                  kWriterGoal, ratio.median >= kWriterGoal);
}
BENCHMARK(BM_WriterRealisticPairedWithZstd)->Iterations(1)->Unit(benchmark::kSecond);

// The arrival rate is fixed, so each run's ratio is the stream's seconds over
// the writer's CPU seconds for them.
void BM_WriterAgainstLargestGroupArrival(benchmark::State& state) {
    const auto blocks =
        bench::BridgeFrames(true, bench::kLargestGroupRate, bench::kElectricalFrameSamples).seconds(kGroupSeconds);
    const double secondsPerBlock =
        bench::secondsPerBridgeBlock(true, bench::kLargestGroupRate, bench::kElectricalFrameSamples);
    const double arrivingBlocksPerSecond = 1.0 / secondsPerBlock;
    const std::string path = bench::scratchFile("bench_recording_writer_group");
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int run = 0; run < benchtiming::kMinimumPairs; ++run) {
            const double seconds = writerSeconds(path, blocks, true, secondsPerBlock);
            ratios.push_back(static_cast<double>(blocks.size()) / seconds / arrivingBlocksPerSecond);
        }
    }
    std::filesystem::remove(path);
    const benchtiming::Spread ratio = benchtiming::spreadOf(ratios);
    state.counters["ratio_to_arrival"] = ratio.median;
    std::printf("writer: %llu s of the largest group, %zu blocks of %zu samples arriving at %.0f blocks/s: "
                "median %.0f blocks/s of CPU\n",
                static_cast<unsigned long long>(kGroupSeconds), blocks.size(), bench::kElectricalFrameSamples,
                arrivingBlocksPerSecond, ratio.median * arrivingBlocksPerSecond);
    benchtiming::printAgainstGoal("writer blocks/s / arriving blocks/s", ratio, ratios.size(), ">=", kGroupGoal,
                                  ratio.median >= kGroupGoal);
}
BENCHMARK(BM_WriterAgainstLargestGroupArrival)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
