// Recording reader throughput, each figure from pairs of runs taken in turn:
// - P2: the full scan of the realistic hour (four bridge channels at 4800 S/s
//   in one-frame blocks, raw codes) and of ten minutes with every "/voltage"
//   block recorded, against reading the file from disk, zstd decompressing
//   its pages and zlib's CRC-32 over its frames. Goal: at least 0.6 times as fast.
// - P3: opening the realistic hour from its tail index against the full scan
//   (goal: at least 20 times faster), and loading the tail index of 150000
//   records against zstd decompressing its frame alone (goal: at most twice as long).
// - The number of records at which the compressed tail index of noisy data
//   outgrows its 4 MiB frame, so that the writer leaves it out.
#include "bridge_recording_signal.h"
#include "paired_timing.h"
#include "scratch_file.h"

#include "core/little_endian.h"
#include "recording/recording_format.h"
#include "recording/recording_reader.h"

#include <benchmark/benchmark.h>
#include <zlib.h>
#include <zstd.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <limits>

namespace {

constexpr std::uint64_t kRealisticSeconds = 3600;
constexpr std::uint64_t kCompanionSeconds = 600;
constexpr double kScanGoal = 0.6;
constexpr double kOpenGoal = 20.0;
constexpr double kIndexLoadGoal = 2.0;


// The recordings are written once per process, on first use.
const std::string& realisticHour() {
    static const std::string path = [] {
        const std::string p = bench::scratchFile("bench_recording_reader_hour");
        bench::writeBridgeRecording(p, kRealisticSeconds, false);
        return p;
    }();
    return path;
}

const std::string& companionRecording() {
    static const std::string path = [] {
        const std::string p = bench::scratchFile("bench_recording_reader_companions");
        bench::writeBridgeRecording(p, kCompanionSeconds, true);
        return p;
    }();
    return path;
}

// The whole file into `file` (kept from call to call) with read(2).
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& file) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    file.resize(std::filesystem::file_size(path));
    std::size_t done = 0;
    while (done < file.size()) {
        const ssize_t n = ::read(fd, file.data() + done, file.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done == file.size();
}

// What the scan cannot do without: read the file, check every frame with
// zlib's CRC-32 and decompress every compressed page.
struct ScanBaseline {
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> page = std::vector<std::uint8_t>(tovrin::kMaxFramePayload);
    ZSTD_DCtx* context = ZSTD_createDCtx();
    ~ScanBaseline() { ZSTD_freeDCtx(context); }
    ScanBaseline() = default;
    ScanBaseline(const ScanBaseline&) = delete;
    ScanBaseline& operator=(const ScanBaseline&) = delete;

    std::uint64_t run(const std::string& path) {
        std::uint64_t produced = 0;
        if (!readWholeFile(path, file)) {
            return 0;
        }
        std::size_t at = tovrin::kRecordingMagicSize;
        while (at + tovrin::kFrameOverhead <= file.size()) {
            const std::uint32_t length = tovrin::le::loadU32(&file[at + 1]);
            const std::uint32_t crc = static_cast<std::uint32_t>(::crc32_z(0, &file[at], 5 + std::size_t(length)));
            if (crc != tovrin::le::loadU32(&file[at + 5 + length])) {
                return 0;
            }
            if (file[at] == tovrin::RecordingFrameType::pageCompressed) {
                produced += ZSTD_decompressDCtx(context, page.data(), page.size(), &file[at + 5], length);
            }
            at += tovrin::kFrameOverhead + length;
        }
        return produced;
    }
};

std::uint64_t scanSamples(const std::string& path) {
    std::uint64_t samples = 0;
    tovrin::RecordingReader reader(path);
    const auto result = reader.scan(
        [&](const std::string&, const tovrin::RecordingLocation&, tovrin::SampleBlockPtr block) {
            samples += block->sampleCount();
        },
        std::numeric_limits<std::uint64_t>::max(), {});
    return result.complete ? samples : 0;
}

// Work and baseline in turn, the order swapped every pair; the ratio is
// baseline time over work time (how many times faster the work is).
template <typename Work, typename Baseline>
std::vector<double> pairedRatios(Work&& work, Baseline&& baseline, std::vector<double>* workTimes = nullptr,
                                 std::vector<double>* baselineTimes = nullptr) {
    std::vector<double> ratios;
    for (int pair = 0; pair < benchtiming::kMinimumPairs; ++pair) {
        double w = 0;
        double b = 0;
        if (pair % 2 == 0) {
            w = benchtiming::threadSeconds(work);
            b = benchtiming::threadSeconds(baseline);
        } else {
            b = benchtiming::threadSeconds(baseline);
            w = benchtiming::threadSeconds(work);
        }
        ratios.push_back(b / w);
        if (workTimes != nullptr) workTimes->push_back(w);
        if (baselineTimes != nullptr) baselineTimes->push_back(b);
    }
    return ratios;
}

void scanAgainstBaseline(benchmark::State& state, const char* label, const std::string& path) {
    ScanBaseline baseline;
    std::uint64_t samples = 0;
    std::uint64_t decoded = 0;
    std::vector<double> scanTimes;
    std::vector<double> baselineTimes;
    std::vector<double> ratios;
    for (auto _ : state) {
        ratios = pairedRatios([&] { samples = scanSamples(path); }, [&] { decoded = baseline.run(path); }, &scanTimes,
                              &baselineTimes);
    }
    if (samples == 0 || decoded == 0) {
        state.SkipWithError("scan or baseline failed");
        return;
    }
    const auto spread = benchtiming::spreadOf(ratios);
    state.counters["ratio_to_baseline"] = spread.median;
    std::printf("%s: %ju bytes, %ju samples, %ju decoded page bytes; scan median %.3f s, read + zstd + zlib CRC-32 "
                "median %.3f s\n",
                label, static_cast<std::uintmax_t>(std::filesystem::file_size(path)),
                static_cast<std::uintmax_t>(samples), static_cast<std::uintmax_t>(decoded),
                benchtiming::spreadOf(scanTimes).median, benchtiming::spreadOf(baselineTimes).median);
    benchtiming::printAgainstGoal("P2 full scan speed / (read + zstd decompress + CRC-32) speed", spread,
                                  ratios.size(), ">=", kScanGoal, spread.median >= kScanGoal);
}

void BM_ScanRealisticHour(benchmark::State& state) {
    scanAgainstBaseline(state, "realistic hour (4 bridge channels, 4800 S/s, 32-sample blocks, raw codes)",
                        realisticHour());
}
BENCHMARK(BM_ScanRealisticHour)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ScanWithRecordedCompanions(benchmark::State& state) {
    scanAgainstBaseline(state, "ten minutes with every /voltage block recorded (two records per frame)",
                        companionRecording());
}
BENCHMARK(BM_ScanWithRecordedCompanions)->Iterations(1)->Unit(benchmark::kSecond);

std::size_t tailEntries(const std::string& path) {
    tovrin::RecordingReader reader(path);
    const auto tail = reader.loadTailIndex();
    return tail ? tail->entries.size() : 0;
}

void BM_OpenRealisticHourFromTailIndex(benchmark::State& state) {
    const std::string& path = realisticHour();
    std::size_t entries = 0;
    std::uint64_t samples = 0;
    std::vector<double> openTimes;
    std::vector<double> ratios;
    for (auto _ : state) {
        ratios = pairedRatios([&] { entries = tailEntries(path); }, [&] { samples = scanSamples(path); }, &openTimes);
    }
    if (entries == 0 || samples == 0) {
        state.SkipWithError("tail index missing or scan failed");
        return;
    }
    const auto spread = benchtiming::spreadOf(ratios);
    state.counters["times_faster_than_scan"] = spread.median;
    std::printf("realistic hour: tail index of %zu records loaded in median %.2f ms\n", entries,
                benchtiming::spreadOf(openTimes).median * 1e3);
    benchtiming::printAgainstGoal("P3 full scan time / tail-index open time", spread, ratios.size(), ">=", kOpenGoal,
                                  spread.median >= kOpenGoal);
}
BENCHMARK(BM_OpenRealisticHourFromTailIndex)->Iterations(1)->Unit(benchmark::kSecond);

// The compressed tail-index frame's payload, found through the footer.
std::vector<std::uint8_t> tailIndexFrame(const std::string& path) {
    std::vector<std::uint8_t> file;
    if (!readWholeFile(path, file) || file.size() < tovrin::kFooterFrameBytes) {
        return {};
    }
    const std::uint64_t tail = tovrin::le::loadU64(&file[file.size() - tovrin::kFooterFrameBytes + 5 + 16]);
    if (tail == 0 || file[tail] != tovrin::RecordingFrameType::tailIndex) {
        return {};
    }
    const std::uint32_t length = tovrin::le::loadU32(&file[tail + 1]);
    return {file.begin() + static_cast<std::ptrdiff_t>(tail + 5),
            file.begin() + static_cast<std::ptrdiff_t>(tail + 5 + length)};
}

void BM_LoadLargestTailIndex(benchmark::State& state) {
    const std::string path = bench::scratchFile("bench_recording_reader_tail");
    bench::writeLargestTailIndexRecording(path, tovrin::kMaxTailEntries);
    const std::vector<std::uint8_t> frame = tailIndexFrame(path);
    if (frame.empty()) {
        state.SkipWithError("tail index missing");
        return;
    }
    // The baseline decompresses into a buffer and with a context it keeps, the fastest zstd can do it.
    std::vector<std::uint8_t> content(ZSTD_getFrameContentSize(frame.data(), frame.size()));
    ZSTD_DCtx* context = ZSTD_createDCtx();
    std::size_t entries = 0;
    std::size_t decompressed = 0;
    std::vector<double> loadTimes;
    std::vector<double> zstdTimes;
    std::vector<double> ratios;
    for (auto _ : state) {
        ratios = pairedRatios(
            [&] { entries = tailEntries(path); },
            [&] {
                decompressed = ZSTD_decompressDCtx(context, content.data(), content.size(), frame.data(), frame.size());
            },
            &loadTimes, &zstdTimes);
    }
    ZSTD_freeDCtx(context);
    std::uint64_t samples = 0;
    const double scan = benchtiming::threadSeconds([&] { samples = scanSamples(path); });
    std::filesystem::remove(path);
    if (entries != tovrin::kMaxTailEntries || decompressed != content.size() || samples == 0) {
        state.SkipWithError("tail index missing or wrong");
        return;
    }
    // The goal bounds load time over zstd time: the inverse of the pairs' ratios.
    for (double& ratio : ratios) {
        ratio = 1.0 / ratio;
    }
    const auto spread = benchtiming::spreadOf(ratios);
    const double load = benchtiming::spreadOf(loadTimes).median;
    state.counters["load_over_zstd"] = spread.median;
    std::printf("tail index of %zu records: %zu compressed bytes, %zu decoded; load median %.2f ms, zstd alone "
                "median %.2f ms; a full scan of the same file %.1f ms (%.1fx the load)\n",
                entries, frame.size(), content.size(), load * 1e3, benchtiming::spreadOf(zstdTimes).median * 1e3,
                scan * 1e3, scan / load);
    benchtiming::printAgainstGoal("P3 tail-index load time / zstd decompression time of its frame", spread,
                                  ratios.size(), "<=", kIndexLoadGoal, spread.median <= kIndexLoadGoal);
}
BENCHMARK(BM_LoadLargestTailIndex)->Iterations(1)->Unit(benchmark::kMillisecond);

// Tail-index entries of noisy records as the writer makes them (four bridge
// channels and their recorded "/voltage" companions, one frame per record,
// one-second pages), compressed like the writer does.
std::size_t compressedNoisyIndexBytes(const std::vector<tovrin::TailIndexChannel>& channels,
                                      const std::vector<tovrin::RecordedBlockInfo>& entries, std::size_t count) {
    const std::vector<tovrin::RecordedBlockInfo> prefix(entries.begin(),
                                                        entries.begin() + static_cast<std::ptrdiff_t>(count));
    const auto content = tovrin::buildRecordingTailIndex(channels, prefix);
    const auto compressed = content ? tovrin::compressRecordingPayload(*content) : std::nullopt;
    return compressed ? compressed->size() : std::numeric_limits<std::size_t>::max();
}

void BM_NoisyTailIndexBound(benchmark::State& state) {
    std::vector<tovrin::TailIndexChannel> channels;
    for (std::size_t k = 0; k < bench::kBridgeChannels; ++k) {
        channels.push_back({bench::bridgeChannelId(k), {bench::kBridgeRate, 1}, 0});
        channels.push_back({bench::bridgeChannelId(k).append("/voltage"), {bench::kBridgeRate, 1}, 1});
    }
    std::vector<tovrin::RecordedBlockInfo> entries;
    bench::BridgeFrames frames(true);
    std::vector<tovrin::SampleBlockPtr> blocks;
    std::uint64_t frameOffset = 8;
    std::uint32_t recordOffset = 0;
    while (entries.size() < tovrin::kMaxTailEntries) {
        blocks.clear();
        frames.next(blocks);
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const tovrin::SampleBlock& block = *blocks[b];
            tovrin::RecordedBlockInfo& entry = entries.emplace_back();
            entry.channel = static_cast<std::uint16_t>(b);
            entry.frameOffset = frameOffset;
            entry.recordOffset = recordOffset;
            entry.firstIndex = block.firstIndex;
            entry.count = static_cast<std::uint32_t>(block.sampleCount());
            if (block.holdsRawCodes()) {
                tovrin::blockStatistics32(entry, std::get<tovrin::RawSamples>(block.values));
            } else {
                tovrin::blockStatistics64(entry, std::get<tovrin::RealSamples>(block.values));
            }
            recordOffset += static_cast<std::uint32_t>(5 + tovrin::kRecordFixedBytes + block.channelId.size() +
                                                       block.sampleCount() * (block.holdsRawCodes() ? 4 : 8));
        }
        const std::size_t recordsPerPage = blocks.size() * bench::kBridgeRate / bench::kFrameSamples;
        if (entries.size() % recordsPerPage == 0) {
            frameOffset += recordOffset / 2; // about the compressed size of the page
            recordOffset = 0;
        }
    }
    std::size_t low = 1;
    std::size_t high = entries.size();
    std::size_t full = 0;
    for (auto _ : state) {
        full = compressedNoisyIndexBytes(channels, entries, high);
        if (full <= tovrin::kMaxFramePayload) {
            low = high; // fits up to the entry bound
        } else {
            while (high - low > 1000) { // the largest count that fits, to a thousand records
                const std::size_t middle = low + (high - low) / 2;
                (compressedNoisyIndexBytes(channels, entries, middle) <= tovrin::kMaxFramePayload ? low : high) = middle;
            }
        }
    }
    std::printf("noisy tail index (4 bridge channels with recorded /voltage, 32-sample records): %zu records "
                "compress to %zu bytes (%.1f per record); the compressed index outgrows the 4 MiB frame at about "
                "%zu records\n",
                entries.size(), full, static_cast<double>(full) / static_cast<double>(entries.size()),
                low == entries.size() ? entries.size() : low);
}
BENCHMARK(BM_NoisyTailIndexBound)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
