// A numeric card's window in the replay view: the statistics of the last
// 60 s up to the cursor, for every bridge channel of a recording of
// instruments at 38,400 S/s written frame by frame through RecordingWriter
// and opened as the window opens it (in the background, from the tail index,
// after the statistics the summaries lack are learned). Timed: every card's
// window at once after the open, then, once the statistics are learned, the
// first windows of every card at cursors 7 s apart and the windows of a
// cursor that plays on in steps of 0.1 s. Each card's window is compared with its limit of 5 ms.
//
// TOVRIN_BENCH_CARD_SECONDS sets the recording's length (120 by default).
#include "instrument_recording.h"
#include "limit_timings.h"
#include "scratch_file.h"
#include "desktop/controller/recording_metadata_reader.h"
#include "recording/replay_archive.h"
#include "tests/recording/replay_archive_probe.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using tovrin::ChannelDescriptor;
using tovrin::desktop::ReplayArchive;

constexpr double kLimitMs = 5.0;
constexpr double kWindowSeconds = 60.0;
constexpr double kPlayStepSeconds = 0.1;
constexpr int kPlaySteps = 100;
// Longer than a record of one instrument (6.8 s).
constexpr double kFirstWindowSpacing = 7.0;

std::uint64_t recordingSeconds() {
    const char* text = std::getenv("TOVRIN_BENCH_CARD_SECONDS");
    return text != nullptr && std::atoi(text) > 0 ? static_cast<std::uint64_t>(std::atoi(text)) : 120;
}

// Args: instruments, voltage blocks recorded (1) or left out (0).
void BM_ReplayCardWindow(benchmark::State& state) {
    const auto instruments = static_cast<std::size_t>(state.range(0));
    const bool voltageRecorded = state.range(1) != 0;
    const std::uint64_t seconds = recordingSeconds();
    const std::string path =
        bench::scratchFile("bench_replay_card_window");
    bench::writeInstrumentRecording(
        path, instruments, voltageRecorded ? bench::VoltageBlocks::recorded : bench::VoltageBlocks::leftOut, seconds);
    const std::vector<ChannelDescriptor> channels = bench::instrumentChannels(instruments);
    const auto& parser = tovrin::desktop::parseRecordingMetadata;

    {
        const ReplayArchive probe(path, parser);
        const auto index = *probe.channelIndex(channels[0].id);
        std::uint64_t most = 0;
        for (const auto& e : index.entries)
            most = std::max(most, e.count);
        std::printf("entries %zu, most samples %ju\n", index.entries.size(), (std::uintmax_t)most);
    }
    limittimings::Timings atOpen;
    limittimings::Timings first;
    limittimings::Timings playing;
    std::uint64_t counted = 0;
    for (auto _ : state) {
        ReplayArchive archive(path, parser, tovrin::desktop::ReplayLoadNotifier{});
        // Every card at once after the open, at the end of the recording,
        // where the learning pass in file order comes last: the pass learns
        // the window's pages for the first card and the others merge them.
        const double end = 5.0 + double(seconds) - 0.5;
        for (std::size_t c = 0; c < channels.size(); c += 2) {
            atOpen.time([&] {
                counted += archive.rangeStatistics(channels[c].id, end - kWindowSeconds, end).count;
            });
        }
        tovrin::desktop::ReplayArchiveProbe::waitForLoader(archive);
        // First windows at cursors far enough apart that no edge falls in an
        // entry an earlier window read.
        double cursor = 5.0 + kWindowSeconds + 0.0123;
        for (; cursor + kFirstWindowSpacing < 5.0 + double(seconds) - kPlayStepSeconds * kPlaySteps;
             cursor += kFirstWindowSpacing) {
            for (std::size_t c = 0; c < channels.size(); c += 2) {
                first.time([&] {
                    counted += archive.rangeStatistics(channels[c].id, cursor - kWindowSeconds, cursor).count;
                });
            }
        }
        for (int step = 0; step < kPlaySteps; ++step) {
            cursor += kPlayStepSeconds;
            for (std::size_t c = 0; c < channels.size(); c += 2) {
                playing.time([&] {
                    counted += archive.rangeStatistics(channels[c].id, cursor - kWindowSeconds, cursor).count;
                });
            }
        }
        std::printf("%zu instrument(s), voltage blocks %s, %ju s: %ju blocks read, %ju samples counted\n",
                    instruments, voltageRecorded ? "recorded" : "left out",
                    static_cast<std::uintmax_t>(seconds),
                    static_cast<std::uintmax_t>(tovrin::desktop::ReplayArchiveProbe::blocksRead(archive)),
                    static_cast<std::uintmax_t>(counted));
    }
    atOpen.report("60-s window at once after the open, per card:", kLimitMs);
    first.report("first 60-s window, per card:", kLimitMs);
    playing.report("60-s window while playing, per card:", kLimitMs);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReplayCardWindow)
    ->Args({4, 1})
    ->Args({4, 0})
    ->Args({1, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
