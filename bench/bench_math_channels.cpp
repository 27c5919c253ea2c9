// Calculated and filtered channels on the acquisition worker: one batch of
// four bridge channels at 4800 S/s through 16 calculated and 16 filter
// channels. Reports how many seconds of acquisition one CPU second processes
// (the multiple of real time); the goal is at least 1000.
#include "core/math_channels.h"
#include "math_channel_workload.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tovrin;

namespace {

constexpr double kRateHz = 4800.0;
constexpr double kTargetRealTime = 1000.0;

// Batches of blockSamples per channel, consecutive in index.
void BM_MathChannels(benchmark::State& state) {
    const auto blockSamples = static_cast<std::uint64_t>(state.range(0));
    MathChannels math(bench::bridgeInputs(4800), bench::mathDefinitions());
    // Precomputed batches cycled through in index order, so the sample data
    // is not part of the measurement.
    const std::uint64_t batchesInCycle = std::max<std::uint64_t>(1, 48000 / blockSamples);
    std::vector<std::vector<SampleBlockPtr>> batches;
    for (std::uint64_t b = 0; b < batchesInCycle; ++b) {
        std::vector<SampleBlockPtr> batch;
        for (int k = 1; k <= 4; ++k) {
            batch.push_back(bench::bridgeBlock(k, b * blockSamples, blockSamples, 4800));
        }
        batches.push_back(std::move(batch));
    }
    std::uint64_t next = 0;
    std::uint64_t produced = 0;
    // The engine hands the derived blocks on to the recorder and the displays,
    // which keep them a while; here each batch's blocks live until the next.
    std::vector<SampleBlockPtr> previous;
    for (auto _ : state) {
        if (next == batchesInCycle) {
            // A new lap starts at index 0 again: start as a new acquisition.
            state.PauseTiming();
            math.reset();
            next = 0;
            state.ResumeTiming();
        }
        const auto& batch = batches[next++];
        auto out = math.process(batch.data(), batch.size(), math.descriptors);
        produced += out.size();
        benchmark::DoNotOptimize(out.data());
        previous = std::move(out);
    }
    const double seconds = static_cast<double>(state.iterations() * blockSamples) / kRateHz;
    state.counters["realtime_x"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    state.counters["blocks_out"] = benchmark::Counter(static_cast<double>(produced), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_MathChannels)->Arg(4800)->Arg(480)->Arg(32)->Unit(benchmark::kMicrosecond);

// Prints the multiple of real time of each run against the goal.
class RealTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto it = run.counters.find("realtime_x");
            if (it == run.counters.end()) {
                continue;
            }
            const double multiple = it->second.value;
            std::printf("%s: %.0f x real time on one core (goal %.0f x: %.2f of the goal)\n",
                        run.benchmark_name().c_str(), multiple, kTargetRealTime, multiple / kTargetRealTime);
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RealTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
