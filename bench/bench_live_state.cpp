// A channel's live state on its own: what one sample costs it and what it
// keeps. Blocks of 32 samples arrive as an instrument's frames do (each with
// its own time anchor and measured period), after a warm-up that fills the
// minute of history; the time per sample is the CPU time of a pass over 5 s
// of samples, the median (min, max) of several passes, against the goal of
// at most 25 ns; the memory is the storage the state holds per sample of its
// minute of history at 38,400 S/s, against the goal of at most 10 bytes.
// A second figure is the time per sample while a fresh state grows its
// minute (as in the first minute of every run, when its storage is new),
// the median (min, max) over several fresh states.
#include "core/sample_block.h"
#include "engine/channel_live_state.h"
#include "paired_timing.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr std::uint64_t kBlockSamples = 32;
constexpr double kWarmUpSeconds = 62.0;
constexpr double kPassSeconds = 5.0;
constexpr int kPasses = 9;
constexpr int kFreshStates = 5;
constexpr double kGoalNanoseconds = 25.0;
constexpr double kGoalBytes = 10.0;

// A slow sine with noise, as a bridge signal looks, and the frames' clocks.
class Signal {
public:
    explicit Signal(double rateHz) : rateHz_(rateHz) {
        for (std::size_t k = 0; k < values_.size(); ++k) {
            values_[k] = 100.0 * std::sin(static_cast<double>(k) * 0.0037) +
                         static_cast<double>((k * 2654435761u) % 1000) * 0.002;
        }
    }

    // The clocks of `seconds` of frames from the next sample on.
    std::vector<tovrin::BlockClock> frames(double seconds) {
        std::vector<tovrin::BlockClock> clocks;
        const auto count = static_cast<std::uint64_t>(seconds * rateHz_) / kBlockSamples;
        for (std::uint64_t b = 0; b < count; ++b, next_ += kBlockSamples) {
            tovrin::SampleBlock block;
            block.firstIndex = next_;
            block.rate = tovrin::SampleRate{static_cast<std::uint64_t>(rateHz_), 1};
            block.timeAnchor = static_cast<double>(next_) / rateHz_ + 1e-5 * static_cast<double>(b % 7);
            block.samplePeriod = (1.0 + 1e-6 * static_cast<double>(b % 5)) / rateHz_;
            clocks.push_back(tovrin::BlockClock::unchecked(block));
        }
        return clocks;
    }

    void record(tovrin::ChannelLiveState& live, const std::vector<tovrin::BlockClock>& clocks) {
        for (const tovrin::BlockClock& clock : clocks) {
            live.useClock(clock);
            for (std::uint64_t i = 0; i < kBlockSamples; ++i, ++recorded_) {
                const double v = values_[recorded_ % values_.size()];
                live.recordClockedSample(i, clock.at(i), v, v, false, false, recorded_, 0);
            }
            live.finishSamples();
        }
    }

private:
    double rateHz_;
    std::uint64_t next_ = 0;
    std::uint64_t recorded_ = 0;
    std::vector<double> values_ = std::vector<double>(8191);
};

void BM_LiveState(benchmark::State& state) {
    const auto rateHz = static_cast<double>(state.range(0));
    tovrin::ChannelLiveState live;
    Signal signal(rateHz);
    signal.record(live, signal.frames(kWarmUpSeconds));
    std::vector<double> nanoseconds;
    for (auto _ : state) {
        for (int pass = 0; pass < kPasses; ++pass) {
            const std::vector<tovrin::BlockClock> clocks = signal.frames(kPassSeconds);
            const double seconds = benchtiming::threadSeconds([&] { signal.record(live, clocks); });
            nanoseconds.push_back(seconds * 1e9 / (static_cast<double>(clocks.size()) * kBlockSamples));
        }
    }
    const benchtiming::Spread spread = benchtiming::spreadOf(nanoseconds);
    std::printf("live state at %.0f S/s, blocks of %llu samples: %.1f ns per sample (median of %d passes; min %.1f, "
                "max %.1f); goal <= %.0f ns: %s\n",
                rateHz, static_cast<unsigned long long>(kBlockSamples), spread.median, kPasses, spread.minimum,
                spread.maximum, kGoalNanoseconds, spread.median <= kGoalNanoseconds ? "met" : "MISSED");
    const double bytes = static_cast<double>(live.allocatedBytes());
    const double held = static_cast<double>(live.history.size());
    std::printf("  storage %.1f MiB for %.0f samples of history: %.2f bytes per sample; goal <= %.0f: %s\n",
                bytes / (1024.0 * 1024.0), held, bytes / held, kGoalBytes,
                bytes / held <= kGoalBytes ? "met" : "MISSED");
    state.counters["ns_per_sample"] = spread.median;
    state.counters["bytes_per_sample"] = bytes / held;
}

void BM_LiveStateGrowing(benchmark::State& state) {
    const auto rateHz = static_cast<double>(state.range(0));
    std::vector<double> nanoseconds;
    for (auto _ : state) {
        for (int k = 0; k < kFreshStates; ++k) {
            tovrin::ChannelLiveState live;
            Signal signal(rateHz);
            const std::vector<tovrin::BlockClock> clocks = signal.frames(kWarmUpSeconds);
            const double seconds = benchtiming::threadSeconds([&] { signal.record(live, clocks); });
            nanoseconds.push_back(seconds * 1e9 / (static_cast<double>(clocks.size()) * kBlockSamples));
        }
    }
    const benchtiming::Spread spread = benchtiming::spreadOf(nanoseconds);
    std::printf(
        "live state at %.0f S/s growing its minute: %.1f ns per sample (median of %d fresh states; min %.1f, "
        "max %.1f)\n",
        rateHz, spread.median, kFreshStates, spread.minimum, spread.maximum);
    state.counters["ns_per_sample"] = spread.median;
}

BENCHMARK(BM_LiveState)->Arg(4800)->Arg(38400)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveStateGrowing)->Arg(4800)->Arg(38400)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
