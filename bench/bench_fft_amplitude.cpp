// Cost of one live spectrum. The engine computes at most one every 50 ms;
// each run is printed with its time as a ratio of that interval.
#include "core/fft_amplitude.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

// Times a spectrum of one synthetic signal at two block lengths, then turns each reported run into
// a fraction of this interval. The signal is built once before the timing loop, so only the
// transform and its result's storage are timed. main passes the custom reporter to the library,
// and the ratio lines come from there.
constexpr double kLiveSpectrumIntervalSeconds = 0.050;

void computeSpectrum(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<double> samples(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The sine falls between bins: at 2048 samples they lie 4800 / 2048 = 2.34 Hz apart, which
        // puts 50.3 Hz at bin 21.46.
        samples[i] = 100.0 + std::sin(2.0 * std::numbers::pi * 50.3 * static_cast<double>(i) / 4800.0);
    }
    for (auto _ : state) {
        auto spectrum = tovrin::computeAmplitudeSpectrum(samples.data(), n, tovrin::SampleRate{4800, 1});
        benchmark::DoNotOptimize(spectrum.amplitudes.data());
    }
}

class IntervalRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The adjusted time is per iteration in the run's own unit, and the multiplier is
            // units per second: 500,000 ns / 1e9 = 0.0005 s, printed as 0.0100.
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            std::printf("%s: %.4f of the 50 ms live-spectrum interval\n", run.benchmark_name().c_str(),
                        seconds / kLiveSpectrumIntervalSeconds);
        }
    }
};

} // namespace

BENCHMARK(computeSpectrum)->Arg(2048)->Arg(4096);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    IntervalRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
