// The acquisition worker on one core: a source delivers 32-sample blocks of
// four bridge inputs; sixteen calculated and sixteen filter channels are
// derived from them; every channel keeps its live state; nothing records and
// no display asks for series. The engine's clock follows the signal, so the
// status is rebuilt every 33 ms of signal as in a real-time run.
//
// Each repetition measures a window of signal after the live state has grown
// to its full minute, and reports the multiple of real time (signal seconds
// per CPU second of the worker thread) and the allocations per processed
// sample. Goals: 200 x at 4800 S/s, 25 x at 38,400 S/s per input.
#include "engine_worker_rig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Counts every allocation of the process; the benchmark takes differences
// over windows in which only the worker runs.
void* operator new(std::size_t size) {
    enginerig::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using enginerig::kWindowSeconds;
using enginerig::WorkerRig;

std::map<std::uint64_t, double> goals{{4800, 200.0}, {38400, 25.0}};

void BM_EngineWorker(benchmark::State& state) {
    const auto rateHz = static_cast<std::uint64_t>(state.range(0));
    // One rig per rate, kept over the repetitions; the previous rate's goes.
    static std::unique_ptr<WorkerRig> rig;
    static std::uint64_t rigRate = 0;
    if (rigRate != rateHz) {
        rig.reset();
        rig = std::make_unique<WorkerRig>(rateHz);
        rigRate = rateHz;
    }
    WorkerRig::Window window{};
    for (auto _ : state) {
        window = rig->runWindow();
        state.SetIterationTime(window.cpuSeconds);
    }
    state.counters["realtime_x"] = kWindowSeconds / window.cpuSeconds;
    state.counters["allocs_per_sample"] =
        static_cast<double>(window.allocations) / static_cast<double>(window.processedSamples);
    state.counters["samples_per_input"] = static_cast<double>(window.inputSamples);
}

BENCHMARK(BM_EngineWorker)
    ->Arg(4800)
    ->Arg(38400)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(11)
    ->Unit(benchmark::kMillisecond);

// Prints, per rate, the median, minimum and maximum multiple of real time of
// the repetitions against the goal, and the allocations per sample.
class RealTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) {
                continue;
            }
            const auto multiple = run.counters.find("realtime_x");
            const auto allocs = run.counters.find("allocs_per_sample");
            if (multiple != run.counters.end()) {
                auto& rate = byName_[run.run_name.str()];
                rate.multiples.push_back(multiple->second.value);
                rate.allocations.push_back(allocs->second.value);
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (auto& [name, rate] : byName_) {
            std::sort(rate.multiples.begin(), rate.multiples.end());
            std::sort(rate.allocations.begin(), rate.allocations.end());
            const std::size_t n = rate.multiples.size();
            const std::uint64_t hz = std::stoull(name.substr(name.find('/') + 1));
            const double goal = goals.count(hz) != 0 ? goals[hz] : 0.0;
            const double median = rate.multiples[n / 2];
            std::printf("%s: %.0f x real time on one core (median of %zu; min %.0f, max %.0f); goal %.0f x: %.2f of "
                        "the goal; %.4f allocations per processed sample (median)\n",
                        name.c_str(), median, n, rate.multiples.front(), rate.multiples.back(), goal,
                        median / goal, rate.allocations[n / 2]);
        }
    }

private:
    struct Rate {
        std::vector<double> multiples;
        std::vector<double> allocations;
    };
    std::map<std::string, Rate> byName_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RealTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
