// The sample timing of one instrument at 38,400 S/s, 32 samples a frame, its
// reads late by up to 200 ms at random: the CPU time per frame of a minute of
// frames stamped at minute 60 of a run against the same at minute 1. Each
// pass starts from a copy of the timing as it stood at that minute, the two
// minutes alternately, several pairs; the figure is the median (min, max) of
// the per-pair ratios, against the goal that the hour adds nothing (at most
// 1.1x).
#include "paired_timing.h"
#include "sources/vmt620/sample_timing.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr double kRate = 38400.0;
constexpr std::uint64_t kFrameSamples = 32;
constexpr double kPassSeconds = 60.0;
constexpr double kGoal = 1.1;
constexpr double kReadLateness = 0.2;
constexpr double kReadPace = 0.005;

struct Frame {
    std::uint32_t deviceMs = 0;
    std::uint64_t firstIndex = 0;
    double hostSeconds = 0.0;
};

// Frames of the instrument's stream as a late reader handles them.
class Stream {
public:
    std::vector<Frame> next(double seconds) {
        std::vector<Frame> frames;
        const auto count = static_cast<std::uint64_t>(seconds * kRate) / kFrameSamples;
        frames.reserve(count);
        for (std::uint64_t f = 0; f < count; ++f, index_ += kFrameSamples) {
            const double newest = static_cast<double>(index_ + kFrameSamples - 1) / kRate;
            while (nextRead_ < newest) {
                nextRead_ += kReadPace + kReadLateness * uniform();
            }
            frames.push_back(
                {static_cast<std::uint32_t>(std::floor(static_cast<double>(index_) / kRate * 1000.0)), index_,
                 nextRead_});
        }
        return frames;
    }

private:
    double uniform() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) * 0x1.0p-53;
    }

    std::uint64_t index_ = 0;
    std::uint64_t state_ = 12345;
    double nextRead_ = 0.0;
};

double stampAll(tovrin::vmt620::SampleTiming& timing, const std::vector<Frame>& frames) {
    double sum = 0.0;
    for (const Frame& frame : frames) {
        sum += timing.stamp(frame.deviceMs, kFrameSamples, frame.firstIndex, kRate, frame.hostSeconds).anchor;
    }
    return sum;
}

void BM_SampleTimingOverAnHour(benchmark::State& state) {
    Stream stream;
    tovrin::vmt620::SampleTiming timing;
    stampAll(timing, stream.next(60.0));
    const tovrin::vmt620::SampleTiming atMinute1 = timing;
    const std::vector<Frame> afterMinute1 = stream.next(kPassSeconds);
    stampAll(timing, afterMinute1);
    stampAll(timing, stream.next(3600.0 - 60.0 - kPassSeconds));
    const tovrin::vmt620::SampleTiming atMinute60 = timing;
    const std::vector<Frame> afterMinute60 = stream.next(kPassSeconds);

    std::vector<double> ratios;
    double perFrameAt60 = 0.0;
    for (auto _ : state) {
        for (int pair = 0; pair < benchtiming::kMinimumPairs; ++pair) {
            tovrin::vmt620::SampleTiming early = atMinute1;
            tovrin::vmt620::SampleTiming late = atMinute60;
            double sum = 0.0;
            const double earlySeconds =
                benchtiming::threadSeconds([&] { sum += stampAll(early, afterMinute1); });
            const double lateSeconds =
                benchtiming::threadSeconds([&] { sum += stampAll(late, afterMinute60); });
            benchmark::DoNotOptimize(sum);
            ratios.push_back(lateSeconds / earlySeconds);
            perFrameAt60 = lateSeconds * 1e9 / static_cast<double>(afterMinute60.size());
        }
    }
    const benchtiming::Spread spread = benchtiming::spreadOf(ratios);
    benchtiming::printAgainstGoal("sample timing per frame, minute 60 against minute 1", spread,
                                  ratios.size(), "<=", kGoal, spread.median <= kGoal);
    std::printf("  %.1f ns per frame at minute 60 (last pair)\n", perFrameAt60);
    state.counters["ratio"] = spread.median;
}

BENCHMARK(BM_SampleTimingOverAnHour)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
