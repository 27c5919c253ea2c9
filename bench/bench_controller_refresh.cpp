// The controller's 33 ms refresh while the multi-type simulator acquires:
// 16 plotted channels (two of them calculated) in 8 plot windows of 60 s,
// after the live history has grown to its full minute. The simulator's clock
// fast-forwards through the first minute and then runs in real time, so the
// worker rebuilds the snapshot every 33 ms while the refresh polls it, as in
// the application.
//
// Each round times kRefreshesPerRound refreshes spaced by the refresh
// interval; the figures are the median over the rounds of the mean and of
// the 99th percentile per refresh, with their minimum and maximum, and the
// ratio to the 5 ms goal: in CPU time of the interface thread, and in wall
// time, which adds the waits for the engine's mutex (held by the worker for
// each iteration and snapshot rebuild) and for a core. Per round also the
// longest the worker waited for the mutex while the refreshes ran, against
// its goal of 1 ms.
#include "bench/no_power_locks.h"
#include "bench/controller_bench_main.h"
#include "core/sample_rate.h"
#include "desktop/controller/controller.h"
#include "bench/engine_worker_wait_probe.h"
#include "paired_timing.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <iterator>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace tovrin::desktop {

// The benchmark adds calculated channels the way the processing settings
// will, straight into the engine.
struct ControllerProbe {
    static void addCalculatedChannels(Controller& c, const std::vector<MathChannelDefinition>& definitions) {
        c.engine_->setMathDefinitions(definitions);
        c.mathDefinitions_ = definitions;
        c.loadChannelSettings();
    }
    static QTimer& refreshTimer(Controller& c) { return c.refreshTimer_; }
    static AcquisitionEngine& engine(Controller& c) { return *c.engine_; }
};

} // namespace tovrin::desktop

namespace {

using namespace std::chrono_literals;

constexpr double kHistorySeconds = 60.0;
constexpr double kGoalMs = 5.0;
constexpr double kWorkerWaitGoalMs = 1.0;
constexpr int kRounds = 9;
constexpr int kRefreshesPerRound = 100;
constexpr std::size_t kPlotted = 16;
constexpr std::size_t kPlotWindows = 8;

// The system's steady clock, moved ahead by every sleep while fast-forwarding.
class FastForwardClock final : public tovrin::SteadyClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now() + std::chrono::nanoseconds(offset_.load()); }
    void sleepFor(std::chrono::nanoseconds duration) override {
        if (fastForward_) {
            offset_ += duration.count();
        } else {
            std::this_thread::sleep_for(duration);
        }
    }
    void runInRealTime() { fastForward_ = false; }

private:
    std::atomic<bool> fastForward_{true};
    std::atomic<std::int64_t> offset_{0};
};

// GCC 12 warns falsely (-Wrestrict) about a literal + std::string here.
std::string numbered(const char* prefix, std::size_t i) {
    std::string text(prefix);
    text.append(std::to_string(i));
    return text;
}

// count calculated channels over two inputs of one clock: a low-pass filter
// and formulas.
std::vector<tovrin::MathChannelDefinition> calculatedChannels(const std::vector<std::string>& inputs,
                                                              std::size_t count) {
    static const char* const formulas[] = {"x + y", "x - y", "x * 2", "abs(x)", "rms(x, 480)", "avg(y, 100)",
                                           "max(x, y)", "diff(x)", "(x - y) / 2", "x * x + y", "sqrt(abs(y))",
                                           "integral(x)", "min(x, y)", "x / 2", "y * 3"};
    std::vector<tovrin::MathChannelDefinition> definitions;
    definitions.push_back({"math/lp", "lp", inputs.at(0), {}, std::string(1, 'x'), {}, true,
                           tovrin::LowPassSettings{1, 0.0}, {}});
    for (std::size_t i = 0; definitions.size() < count && i < std::size(formulas); ++i) {
        definitions.push_back({numbered("math/c", i), numbered("c", i), inputs.at(0), inputs.at(1), formulas[i], {},
                               true, std::nullopt, {}});
    }
    return definitions;
}

std::vector<std::string> idsOf(const std::vector<tovrin::MathChannelDefinition>& definitions) {
    std::vector<std::string> ids;
    for (const tovrin::MathChannelDefinition& definition : definitions) {
        ids.push_back(definition.id);
    }
    return ids;
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double mean(const std::vector<double>& values) {
    double sum = 0.0;
    for (double value : values) {
        sum += value;
    }
    return sum / static_cast<double>(values.size());
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

void BM_ControllerRefresh(benchmark::State& state) {
    using tovrin::desktop::Controller;
    auto clock = std::make_shared<FastForwardClock>();
    tovrin::desktop::ControllerServices services;
    services.clock = clock;
    services.powerBackend = std::make_shared<bench::NoPowerLocks>();
    services.simulatedDevices = [clock](bool multi) { return tovrin::desktop::makeSimulatedDevices(multi, clock); };
    Controller controller(nullptr, nullptr, nullptr, std::move(services));
    tovrin::desktop::ControllerProbe::refreshTimer(controller).stop();
    if (!controller.useSimulatedDevices(true)) {
        state.SkipWithError("cannot switch to the multi-type simulator");
        return;
    }

    std::vector<std::string> measured;
    std::vector<std::string> sameClock; // the calculated channel's two inputs
    for (const tovrin::ChannelDescriptor& channel : controller.channels()) {
        if (channel.calculated || channel.deviceCalculated) {
            continue;
        }
        measured.push_back(channel.id);
        for (const tovrin::ChannelDescriptor& other : controller.channels()) {
            if (sameClock.empty() && other.id != channel.id && !other.calculated && other.clockId == channel.clockId &&
                tovrin::sameSampleRate(other.rate, channel.rate)) {
                sameClock = {channel.id, other.id};
            }
        }
    }
    if (sameClock.empty()) {
        state.SkipWithError("no two simulated inputs share a clock");
        return;
    }
    // Every measured input and as many calculated channels as fill the 16.
    const std::vector<tovrin::MathChannelDefinition> calculated =
        calculatedChannels(sameClock, kPlotted - std::min(measured.size(), kPlotted - 1));
    tovrin::desktop::ControllerProbe::addCalculatedChannels(controller, calculated);
    std::vector<std::string> plotted = idsOf(calculated);
    for (std::size_t i = 0; plotted.size() < kPlotted && i < measured.size(); ++i) {
        plotted.push_back(measured[i]);
    }
    std::vector<tovrin::PlotWindowRequest> windows(kPlotWindows);
    for (std::size_t i = 0; i < plotted.size(); ++i) {
        windows[i % kPlotWindows].channelIds.push_back(plotted[i]);
        windows[i % kPlotWindows].windowSeconds = kHistorySeconds;
    }
    controller.setDisplayedChannels(plotted, windows);

    if (!controller.startPreview()) {
        state.SkipWithError("preview did not start");
        return;
    }
    while (controller.snapshot().elapsedSeconds < kHistorySeconds + 1.0) {
        std::this_thread::sleep_for(10ms);
        controller.refreshAcquisition();
    }
    clock->runInRealTime();

    // CPU time of the interface thread is the figure; wall time also counts
    // waiting for the engine's mutex and, on a loaded machine, for a core.
    std::vector<double> means;
    std::vector<double> p99s;
    std::vector<double> wallMeans;
    std::vector<double> wallP99s;
    std::vector<double> workerWaits;
    auto& engine = tovrin::desktop::ControllerProbe::engine(controller);
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            tovrin::AcquisitionEngineProbe::takeLongestWorkerWait(engine);
            std::vector<double> cpu;
            std::vector<double> wall;
            for (int i = 0; i < kRefreshesPerRound; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(Controller::kRefreshIntervalMs));
                const auto begin = std::chrono::steady_clock::now();
                const double cpuBegin = threadCpuMs();
                controller.refreshAcquisition();
                cpu.push_back(threadCpuMs() - cpuBegin);
                wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
            }
            workerWaits.push_back(
                std::chrono::duration<double, std::milli>(tovrin::AcquisitionEngineProbe::takeLongestWorkerWait(engine))
                    .count());
            means.push_back(mean(cpu));
            p99s.push_back(percentile(cpu, 0.99));
            wallMeans.push_back(mean(wall));
            wallP99s.push_back(percentile(wall, 0.99));
        }
    }
    std::size_t points = 0;
    for (const tovrin::ChannelLiveStatus& status : controller.snapshot().channels) {
        points += status.points.size();
        for (const tovrin::DisplaySeries& series : status.series) {
            points += series.points.size();
        }
    }
    controller.stopAcquisition();

    const auto cpuMean = benchtiming::spreadOf(means);
    const auto p99 = benchtiming::spreadOf(p99s);
    std::printf("controller refresh, multi-type simulator, %zu plotted channels in %zu windows of %.0f s "
                "(%zu series points per snapshot), %d rounds of %d refreshes\n",
                plotted.size(), kPlotWindows, kHistorySeconds, points, kRounds, kRefreshesPerRound);
    std::printf("  CPU mean per refresh: %.3f ms (median; min %.3f, max %.3f) = %.3f of %.0f ms\n",
                cpuMean.median, cpuMean.minimum, cpuMean.maximum, cpuMean.median / kGoalMs, kGoalMs);
    std::printf("  CPU 99th percentile:  %.3f ms (median; min %.3f, max %.3f) = %.3f of %.0f ms: %s\n", p99.median,
                p99.minimum, p99.maximum, p99.median / kGoalMs, kGoalMs, p99.median <= kGoalMs ? "met" : "MISSED");
    const auto wallMean = benchtiming::spreadOf(wallMeans);
    const auto wallP99 = benchtiming::spreadOf(wallP99s);
    std::printf("  wall mean per refresh: %.3f ms (median; min %.3f, max %.3f) = %.3f of %.0f ms\n", wallMean.median,
                wallMean.minimum, wallMean.maximum, wallMean.median / kGoalMs, kGoalMs);
    std::printf("  wall 99th percentile:  %.3f ms (median; min %.3f, max %.3f) = %.3f of %.0f ms: %s\n",
                wallP99.median, wallP99.minimum, wallP99.maximum, wallP99.median / kGoalMs, kGoalMs,
                wallP99.median <= kGoalMs ? "met" : "MISSED");
    const auto workerWait = benchtiming::spreadOf(workerWaits);
    std::printf("  worker's longest wait for the engine mutex per round: %.3f ms (median; min %.3f, max %.3f) = "
                "%.3f of %.0f ms: %s\n",
                workerWait.median, workerWait.minimum, workerWait.maximum, workerWait.median / kWorkerWaitGoalMs,
                kWorkerWaitGoalMs, workerWait.median <= kWorkerWaitGoalMs ? "met" : "MISSED");
    state.counters["worker_wait_ms"] = workerWait.median;
    state.counters["wall_p99_ms"] = wallP99.median;
    state.counters["mean_ms"] = cpuMean.median;
    state.counters["p99_ms"] = p99.median;
    state.counters["ratio_to_5ms"] = p99.median / kGoalMs;
}

BENCHMARK(BM_ControllerRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runControllerBenchmarks(argc, argv);
}
