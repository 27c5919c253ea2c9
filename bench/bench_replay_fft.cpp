// One replay spectrum job at high resolution (4096 points) on one hour of one
// 38.4 kS/s bridge channel, as the replay page runs it: launched on a thread
// of its own by one poll and taken by a later one, with the archive kept from
// the job before. Each round asks for a different place in the middle of the
// recording with the file dropped from the page cache first, so the job reads
// from the disk. Timed from the launch until the result is ready, against
// the 80 ms of one poll.
#include "desktop/window/replay_fft_job.h"
#include "bench/hour_bridge_recording.h"
#include "bench/limit_timings.h"
#include "bench/scratch_file.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using namespace hourrecording;
using tovrin::desktop::ReplayArchive;
using tovrin::desktop::ReplayArchiveLoader;
using tovrin::desktop::ReplaySpectrumJobs;
using tovrin::desktop::ReplaySpectrumView;

constexpr int kRounds = 15;
constexpr double kPollMs = 80.0;

void BM_ReplaySpectrumJobHourOneChannel(benchmark::State& state) {
    const std::string path = bench::scratchFile("bench_replay_fft");
    writeHour(path);
    const auto archive = std::make_shared<const ReplayArchive>(path, &benchParser);
    if (!archive->scanResult().complete) {
        state.SkipWithError("recording incomplete");
        return;
    }
    int fullSpectra = 0;
    bool failed = false;
    ReplaySpectrumJobs jobs([archive] { return ReplayArchiveLoader([archive] { return archive; }); },
                            [&fullSpectra](const tovrin::ChannelDescriptor*, tovrin::AmplitudeSpectrumPtr spectrum,
                                           const QColor&, std::optional<tovrin::desktop::SpectrumPanel::ReplayWindow>) {
                                if (spectrum != nullptr && spectrum->windowSize == tovrin::kMaxSpectrumWindow) {
                                    ++fullSpectra;
                                }
                            },
                            [&failed](const QString&) { failed = true; });
    const ChannelDescriptor channel = benchChannel();
    const double end = double(kSeconds);

    limittimings::Timings job;
    job.cpuClock = CLOCK_PROCESS_CPUTIME_ID; // the job runs on a thread of its own
    for (auto _ : state) {
        // The first job keeps the archive for the rounds.
        for (int round = -1; round < kRounds; ++round) {
            ReplaySpectrumView view;
            view.panelVisible = true;
            view.channel = &channel;
            // 20 s apart, each near a zero of the slow sine, where no sample
            // is over range to cut the window short.
            view.key = {0, kChannelId, end / 2 + 20.0 * round + 0.123,
                        static_cast<int>(tovrin::SpectrumResolution::High)};
            view.timelineEmpty = false;
            dropFromPageCache(path);
            const auto run = [&] {
                jobs.update(view);
                while (!jobs.jobFinished()) {
                    std::this_thread::yield();
                }
                jobs.update(view);
            };
            if (round < 0) {
                run();
            } else {
                job.time(run);
            }
        }
    }
    if (failed || fullSpectra != kRounds + 1) {
        state.SkipWithError("a job gave no spectrum of 4096 points");
    }
    std::printf("file: %ju bytes; %d spectra of 4096 points\n",
                static_cast<std::uintmax_t>(std::filesystem::file_size(path)), fullSpectra);
    job.report("spectrum job, high resolution, cold page cache:", kPollMs);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReplaySpectrumJobHourOneChannel)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
