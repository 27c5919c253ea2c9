// The replay queries on one hour of one 38.4 kS/s bridge channel, written
// once by the recording writer and opened as an archive: the envelope of the
// whole channel in 1600 points, the cursor value in the middle of the
// recording with the file dropped from the page cache first, and the range
// statistics of the whole recording. Each is timed over several rounds and
// compared with its limit of 5 ms.
#include "bench/hour_bridge_recording.h"
#include "bench/limit_timings.h"
#include "bench/scratch_file.h"
#include "recording/replay_archive.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace hourrecording;
using limittimings::Timings;

constexpr int kRounds = 15;
constexpr double kLimitMs = 5.0;

void BM_ReplayQueriesHourOneChannel(benchmark::State& state) {
    const std::string path = bench::scratchFile("bench_replay_queries");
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
    envelope.report("envelopePoints, whole hour, 1600 points:", kLimitMs);
    cursor.report("cursorValues, mid-recording, cold page cache:", kLimitMs);
    statistics.report("rangeStatistics, whole hour:", kLimitMs);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReplayQueriesHourOneChannel)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
