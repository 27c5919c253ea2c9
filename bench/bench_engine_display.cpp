// What the live display costs: 16 bridge channels at 4,800 S/s whose live
// states hold a full minute of history, on an engine whose worker waits for
// the next read, so every measured call runs uncontended on this thread.
//
// Figures, each the median (with min and max) of 11 repetitions, printed as a
// share of the 33 ms display refresh and against its goal:
// - the snapshot rebuild for 16 plotted channels in 8 plot windows of 60 s
//   (one 60 s series per channel), display mode 0 and mode 1 at 0.1 s; goal
//   at most 5 ms. Measured as a display poll whose parameters changed (the
//   display window, which no plotted channel uses), so the poll rebuilds;
//   the copy of its small result is included.
// - a display poll with unchanged parameters on the largest snapshot: every
//   channel in 8 windows of different lengths, 128 series of up to 1,600
//   points; goal at most 5 ms of the interface thread.
// - for information: the rebuild of that largest snapshot, and the window
//   statistics of one channel over 60 s.
#include "engine/acquisition_engine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kRateHz = 4800;
constexpr int kChannels = 16;
constexpr std::uint64_t kBlockSamples = 480;
constexpr double kFilledSeconds = 61.0;
constexpr double kRefreshMs = 33.0;
constexpr double kGoalMs = 5.0;
constexpr int kCallsPerRepetition = 10;

std::string channelId(int k) {
    return "dev1/ai" + std::to_string(k);
}

tovrin::ChannelDescriptor bridgeInput(int k) {
    tovrin::ChannelDescriptor channel;
    channel.id = channelId(k);
    channel.name = "AI" + std::to_string(k);
    channel.deviceId = "dev1";
    channel.groupId = "dev1";
    channel.clockId = "dev1";
    channel.rate = tovrin::SampleRate{kRateHz, 1};
    channel.scale.revision = "bench-linear";
    channel.scale.valid = true;
    channel.scale.factor = 1e-4;
    return channel;
}

tovrin::SampleBlockPtr bridgeBlock(int k, std::uint64_t first) {
    auto block = std::make_shared<tovrin::SampleBlock>();
    block->channelId = channelId(k);
    block->firstIndex = first;
    block->rate = tovrin::SampleRate{kRateHz, 1};
    tovrin::RawSamples codes(kBlockSamples);
    for (std::uint64_t i = 0; i < kBlockSamples; ++i) {
        const double t = static_cast<double>(first + i) / static_cast<double>(kRateHz);
        const double noise = static_cast<double>(((first + i) * 2654435761u) % 1001) - 500.0;
        codes[i] = static_cast<std::int32_t>(200000.0 * std::sin(2.0 * M_PI * (3.0 + k) * t) + 50.0 * noise);
    }
    block->values = std::move(codes);
    return block;
}

// A steady clock that moves with the signal the source hands out.
class SignalClock final : public tovrin::SteadyClock {
public:
    TimePoint now() override { return TimePoint(std::chrono::nanoseconds(nanoseconds_.load())); }
    void sleepFor(std::chrono::nanoseconds duration) override { nanoseconds_ += duration.count(); }
    void advance(std::int64_t nanoseconds) { nanoseconds_ += nanoseconds; }

private:
    std::atomic<std::int64_t> nanoseconds_{3'600'000'000'000};
};

// Hands out a minute of all channels, then waits (without the engine's
// mutex) until it is closed.
class MinuteSource final : public tovrin::DataSource {
public:
    explicit MinuteSource(std::shared_ptr<SignalClock> clock) : clock_(std::move(clock)) {
        for (int k = 1; k <= kChannels; ++k) {
            channels_.push_back(bridgeInput(k));
        }
    }
    std::vector<tovrin::ChannelDescriptor> channels() const override { return channels_; }
    void configureInput(const std::string&, const tovrin::InputConfiguration&) override {}
    void start() override {}
    void stop() override {}

    std::vector<tovrin::SampleBlockPtr> read() override {
        const auto total = static_cast<std::uint64_t>(kFilledSeconds * static_cast<double>(kRateHz));
        if (next_ < total) {
            std::vector<tovrin::SampleBlockPtr> batch;
            for (int k = 1; k <= kChannels; ++k) {
                batch.push_back(bridgeBlock(k, next_));
            }
            next_ += kBlockSamples;
            clock_->advance(static_cast<std::int64_t>(kBlockSamples * 1'000'000'000 / kRateHz));
            return batch;
        }
        std::unique_lock lock(mutex_);
        filled_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return closed_; });
        return {};
    }

    void waitUntilFilled() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return filled_; });
    }
    void close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

private:
    std::shared_ptr<SignalClock> clock_;
    std::vector<tovrin::ChannelDescriptor> channels_;
    std::uint64_t next_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool filled_ = false;
    bool closed_ = false;
};

// The filled engine, shared by every measurement.
class DisplayRig {
public:
    DisplayRig() {
        auto clock = std::make_shared<SignalClock>();
        auto source = std::make_unique<MinuteSource>(clock);
        source_ = source.get();
        engine_ = std::make_unique<tovrin::AcquisitionEngine>(std::move(source), clock);
        engine_->start();
        source_->waitUntilFilled();
    }
    ~DisplayRig() {
        source_->close();
        engine_->stop();
    }
    tovrin::AcquisitionEngine& engine() { return *engine_; }

private:
    MinuteSource* source_ = nullptr;
    std::unique_ptr<tovrin::AcquisitionEngine> engine_;
};

DisplayRig& rig() {
    static DisplayRig instance;
    return instance;
}

std::vector<std::string> allChannels() {
    std::vector<std::string> ids;
    for (int k = 1; k <= kChannels; ++k) {
        ids.push_back(channelId(k));
    }
    return ids;
}

// 8 plot windows of 60 s showing two channels each.
std::vector<tovrin::PlotWindowRequest> pairsOfMinuteWindows() {
    std::vector<tovrin::PlotWindowRequest> windows;
    for (int w = 0; w < 8; ++w) {
        windows.push_back({{channelId(2 * w + 1), channelId(2 * w + 2)}, 60.0});
    }
    return windows;
}

// 8 plot windows of different lengths, each showing every channel.
std::vector<tovrin::PlotWindowRequest> eightLengthsOfAll() {
    std::vector<tovrin::PlotWindowRequest> windows;
    for (double seconds : {0.0, 2.0, 5.0, 10.0, 20.0, 30.0, 45.0, 60.0}) {
        windows.push_back({allChannels(), seconds});
    }
    return windows;
}

tovrin::AcquisitionSnapshot poll(const std::vector<tovrin::PlotWindowRequest>& windows, tovrin::DisplayMode mode,
                                 double displayWindow) {
    return rig().engine().pollDisplay(channelId(1), false, mode, allChannels(), windows, false,
                                      tovrin::SpectrumResolution::High, displayWindow, 0.1);
}

double secondsOf(const std::chrono::steady_clock::time_point& begin) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// A poll whose display window changes on every call, so that each rebuilds.
void measureRebuild(benchmark::State& state, const std::vector<tovrin::PlotWindowRequest>& windows,
                    tovrin::DisplayMode mode) {
    bool flip = false;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < kCallsPerRepetition; ++i) {
            flip = !flip;
            benchmark::DoNotOptimize(poll(windows, mode, flip ? 10.0 : 11.0));
        }
        state.SetIterationTime(secondsOf(begin) / kCallsPerRepetition);
    }
}

void BM_RebuildMode0(benchmark::State& state) {
    measureRebuild(state, pairsOfMinuteWindows(), tovrin::DisplayMode::Envelope);
}
void BM_RebuildMode1(benchmark::State& state) {
    measureRebuild(state, pairsOfMinuteWindows(), tovrin::DisplayMode::Mean);
}
void BM_RebuildEightLengths(benchmark::State& state) {
    measureRebuild(state, eightLengthsOfAll(), tovrin::DisplayMode::Envelope);
}

void BM_PollUnchanged(benchmark::State& state) {
    const auto windows = eightLengthsOfAll();
    std::size_t series = 0;
    std::size_t points = 0;
    for (const auto& status : poll(windows, tovrin::DisplayMode::Envelope, 10.0).channels) {
        series += (status.points.empty() ? 0 : 1) + status.series.size();
        points += status.points.size();
        for (const auto& further : status.series) {
            points += further.points.size();
        }
    }
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < kCallsPerRepetition; ++i) {
            benchmark::DoNotOptimize(poll(windows, tovrin::DisplayMode::Envelope, 10.0));
        }
        state.SetIterationTime(secondsOf(begin) / kCallsPerRepetition);
    }
    state.counters["series"] = static_cast<double>(series);
    state.counters["points"] = static_cast<double>(points);
}

void BM_WindowStatistics60s(benchmark::State& state) {
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < kCallsPerRepetition; ++i) {
            benchmark::DoNotOptimize(rig().engine().windowStatistics(channelId(1), 60.0));
        }
        state.SetIterationTime(secondsOf(begin) / kCallsPerRepetition);
    }
}

#define DISPLAY_BENCHMARK(function)                                                                                  \
    BENCHMARK(function)->UseManualTime()->Iterations(1)->Repetitions(11)->Unit(benchmark::kMillisecond)

DISPLAY_BENCHMARK(BM_RebuildMode0);
DISPLAY_BENCHMARK(BM_RebuildMode1);
DISPLAY_BENCHMARK(BM_PollUnchanged);
DISPLAY_BENCHMARK(BM_RebuildEightLengths);
DISPLAY_BENCHMARK(BM_WindowStatistics60s);

// Prints, per measurement, the median, minimum and maximum time per call of
// the repetitions as a share of the 33 ms refresh and against the 5 ms goal.
class RefreshShareReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                byName_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        static const std::map<std::string, std::string> goals{{"BM_RebuildMode0", "goal"},
                                                              {"BM_RebuildMode1", "goal"},
                                                              {"BM_PollUnchanged", "goal"}};
        for (auto& [name, times] : byName_) {
            std::sort(times.begin(), times.end());
            const double median = times[times.size() / 2];
            const bool hasGoal = goals.count(name) != 0;
            std::printf("%s: %.3f ms per call (median of %zu; min %.3f, max %.3f) = %.1f%% of the 33 ms refresh",
                        name.c_str(), median, times.size(), times.front(), times.back(), 100.0 * median / kRefreshMs);
            if (hasGoal) {
                std::printf("; %.2f of the 5 ms goal", median / kGoalMs);
            } else {
                std::printf(" (for information)");
            }
            std::printf("\n");
        }
    }

private:
    std::map<std::string, std::vector<double>> byName_; // milliseconds per call, per repetition
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RefreshShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
