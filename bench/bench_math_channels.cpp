// Calculated and filtered channels on the acquisition worker: one batch of
// four bridge channels at 4800 S/s through 16 calculated and 16 filter
// channels. Reports how many seconds of acquisition one CPU second processes
// (the multiple of real time) at blocks of 4800, 480 and 32 samples, each the
// median of several runs taken in turn; the goal is at least 1000.
#include "core/math_channels.h"
#include "math_channel_workload.h"
#include "paired_timing.h"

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
constexpr std::uint64_t kSamplesPerRun = 48000; // per channel: 10 s
constexpr int kRounds = 9;

// Ten seconds of acquisition in batches of blockSamples per channel,
// consecutive in index, made ahead so the sample data is not measured.
struct Acquisition {
    std::uint64_t blockSamples;
    std::vector<std::vector<SampleBlockPtr>> batches;
    MathChannels math;

    Acquisition(std::uint64_t samplesPerBlock, const std::vector<ChannelDescriptor>& inputs)
        : blockSamples(samplesPerBlock), math(inputs, bench::mathDefinitions()) {
        for (std::uint64_t b = 0; b < kSamplesPerRun / blockSamples; ++b) {
            std::vector<SampleBlockPtr> batch;
            for (int k = 1; k <= 4; ++k) {
                batch.push_back(bench::bridgeBlock(k, b * blockSamples, blockSamples, 4800));
            }
            batches.push_back(std::move(batch));
        }
    }

    // Multiple of real time of one pass over the batches, as a new acquisition.
    double realTimeMultiple() {
        math.reset();
        std::size_t produced = 0;
        const double seconds = benchtiming::threadSeconds([&] {
            // The engine hands the derived blocks on to the recorder and the
            // displays, which keep them a while; here each batch's blocks
            // live until the next.
            std::vector<SampleBlockPtr> previous;
            for (const std::vector<SampleBlockPtr>& batch : batches) {
                auto out = math.process(batch.data(), batch.size(), math.descriptors);
                produced += out.size();
                benchmark::DoNotOptimize(out.data());
                previous = std::move(out);
            }
        });
        benchmark::DoNotOptimize(produced);
        return static_cast<double>(batches.size() * blockSamples) / kRateHz / seconds;
    }
};

// The block sizes take turns, round after round, so that a busy spell of the
// machine falls on all of them alike.
void BM_MathChannels(benchmark::State& state) {
    const std::vector<ChannelDescriptor> inputs = bench::bridgeInputs(4800);
    std::vector<std::unique_ptr<Acquisition>> sizes;
    for (const std::uint64_t blockSamples : {4800, 480, 32}) {
        sizes.push_back(std::make_unique<Acquisition>(blockSamples, inputs));
    }
    std::vector<std::vector<double>> multiples(sizes.size());
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            for (std::size_t s = 0; s < sizes.size(); ++s) {
                const std::size_t which = round % 2 == 0 ? s : sizes.size() - 1 - s;
                multiples[which].push_back(sizes[which]->realTimeMultiple());
            }
        }
    }
    std::printf("4 bridge channels at %.0f S/s into 16 calculated and 16 filter channels, %.0f s per run, "
                "blocks of 4800, 480 and 32 samples in turn\n",
                kRateHz, static_cast<double>(kSamplesPerRun) / kRateHz);
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        const benchtiming::Spread spread = benchtiming::spreadOf(multiples[s]);
        state.counters["realtime_x_" + std::to_string(sizes[s]->blockSamples)] = spread.median;
        std::printf("blocks of %4llu samples: %.0fx real time on one core (median of %zu runs; min %.0fx, max "
                    "%.0fx); goal >= %.0fx: %s (%.2f of the goal)\n",
                    static_cast<unsigned long long>(sizes[s]->blockSamples), spread.median, multiples[s].size(),
                    spread.minimum, spread.maximum, kTargetRealTime, spread.median >= kTargetRealTime ? "met" : "MISSED",
                    spread.median / kTargetRealTime);
    }
}
BENCHMARK(BM_MathChannels)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
