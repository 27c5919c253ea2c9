// What the live display costs the engine: 16 bridge channels at 4,800 S/s
// whose live states hold a full minute of history, shown in 8 plot windows of
// two channels each, in display mode 0 (envelope) and mode 1 (mean of
// 0.1 s).
//
// The display rebuild of a refresh: after each 33 ms of new samples, a poll
// whose parameters changed (the display window, which no plot window uses)
// rebuilds the snapshot on the calling thread. Two engines get the same
// samples, one with windows of 60 s and one with windows of 1 s, and their
// rebuilds alternate, several pairs in one process: the figures are the
// median (min, max) time of each and of the ratio 60 s / 1 s, against the
// goals of at most 1.5 (the cost does not follow the history) and at most
// 5 ms. The engines' own worker never rebuilds in between (their clock
// stands still), so that each measured rebuild takes in the whole 33 ms.
//
// The interface thread's wait for a display setting change or a freeze,
// against the same 5 ms: the poll of a changed setting and the request of a
// freeze return at once and leave the series to the worker, so also the time
// until the worker has delivered them (for information, not against the
// goal).
//
// For information: a rebuild whose series start afresh (the display mode
// switched), a poll that only copies the largest snapshot (every channel in
// 8 windows of different lengths), and the window statistics of 60 s.
#include "engine/acquisition_engine.h"
#include "engine_worker_wait_probe.h"
#include "manual_steady_clock.h"
#include "paired_timing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t kRateHz = 4800;
constexpr int kChannels = 16;
constexpr std::uint64_t kBlockSamples = 32; // as an instrument frame
constexpr double kFilledSeconds = 62.0;
constexpr double kRefreshSeconds = 0.033;
constexpr double kGoalMs = 5.0;
constexpr double kGoalRatio = 1.5;
constexpr int kPairs = 41;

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
    block->timeAnchor = static_cast<double>(first) / static_cast<double>(kRateHz);
    block->samplePeriod = 1.0 / static_cast<double>(kRateHz);
    tovrin::RawSamples codes(kBlockSamples);
    for (std::uint64_t i = 0; i < kBlockSamples; ++i) {
        const double t = static_cast<double>(first + i) / static_cast<double>(kRateHz);
        const double noise = static_cast<double>(((first + i) * 2654435761u) % 1001) - 500.0;
        codes[i] = static_cast<std::int32_t>(200000.0 * std::sin(2.0 * M_PI * (3.0 + k) * t) + 50.0 * noise);
    }
    block->values = std::move(codes);
    return block;
}

// Hands out the samples it is given, block row by block row, and says when
// the worker has taken them all.
class FedSource final : public tovrin::DataSource {
public:
    explicit FedSource(std::shared_ptr<ManualSteadyClock> clock) : clock_(std::move(clock)) {
        for (int k = 1; k <= kChannels; ++k) {
            channels_.push_back(bridgeInput(k));
        }
    }
    std::vector<tovrin::ChannelDescriptor> channels() const override { return channels_; }
    void configureInput(const std::string&, const tovrin::InputConfiguration&) override {}
    void start() override {}
    void stop() override {}

    std::vector<tovrin::SampleBlockPtr> read() override {
        std::unique_lock lock(mutex_);
        if (rows_ == 0) {
            drained_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return rows_ > 0 || closed_; });
            if (closed_) {
                return {};
            }
        }
        std::vector<tovrin::SampleBlockPtr> batch;
        for (int k = 1; k <= kChannels; ++k) {
            batch.push_back(bridgeBlock(k, next_));
        }
        next_ += kBlockSamples;
        --rows_;
        if (advancing_) {
            clock_->advance(static_cast<std::int64_t>(kBlockSamples * 1'000'000'000 / kRateHz));
        }
        return batch;
    }

    // Hands over `seconds` of samples and waits until the worker has taken
    // them; the clock moves with them while `advancing`.
    void feed(double seconds, bool advancing) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return drained_; });
        drained_ = false;
        advancing_ = advancing;
        rows_ = static_cast<std::uint64_t>(std::ceil(seconds * kRateHz / kBlockSamples));
        changed_.notify_all();
        changed_.wait(lock, [&] { return drained_; });
    }
    void close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

private:
    std::shared_ptr<ManualSteadyClock> clock_;
    std::vector<tovrin::ChannelDescriptor> channels_;
    std::uint64_t next_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t rows_ = 0;
    bool advancing_ = true;
    bool drained_ = false;
    bool closed_ = false;
};

std::vector<std::string> allChannels() {
    std::vector<std::string> ids;
    for (int k = 1; k <= kChannels; ++k) {
        ids.push_back(channelId(k));
    }
    return ids;
}

// 8 plot windows of `seconds`, two channels each.
std::vector<tovrin::PlotWindowRequest> pairsOfWindows(double seconds) {
    std::vector<tovrin::PlotWindowRequest> windows;
    for (int w = 0; w < 8; ++w) {
        windows.push_back({{channelId(2 * w + 1), channelId(2 * w + 2)}, seconds});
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

// An engine filled with a minute of samples, whose clock then stands still.
class DisplayRig {
public:
    DisplayRig() {
        clock_ = std::make_shared<ManualSteadyClock>();
        auto source = std::make_unique<FedSource>(clock_);
        source_ = source.get();
        engine_ = std::make_unique<tovrin::AcquisitionEngine>(std::move(source), clock_);
        engine_->start();
        source_->feed(kFilledSeconds, true);
    }
    ~DisplayRig() {
        source_->close();
        engine_->stop();
    }

    // The next 33 ms of samples.
    void refreshSamples() { source_->feed(kRefreshSeconds, false); }

    tovrin::AcquisitionSnapshot poll(const std::vector<tovrin::PlotWindowRequest>& windows, tovrin::DisplayMode mode) {
        flip_ = !flip_;
        return engine_->pollDisplay(channelId(1), false, mode, allChannels(), windows, false,
                                    tovrin::SpectrumResolution::High, flip_ ? 10.0 : 11.0, 0.1);
    }
    // A poll of changed parameters whose series the worker builds.
    tovrin::AcquisitionSnapshot handOver(const std::vector<tovrin::PlotWindowRequest>& windows,
                                         tovrin::DisplayMode mode) {
        flip_ = !flip_;
        return pollHandedOver(windows, mode);
    }
    tovrin::AcquisitionSnapshot pollHandedOver(const std::vector<tovrin::PlotWindowRequest>& windows,
                                               tovrin::DisplayMode mode) {
        return engine_->pollDisplay(channelId(1), false, mode, allChannels(), windows, false,
                                    tovrin::SpectrumResolution::High, flip_ ? 10.0 : 11.0, 0.1,
                                    tovrin::SeriesBuild::ByWorker);
    }
    // One frame of samples: one worker iteration.
    void feedFrame() { source_->feed(static_cast<double>(kBlockSamples) / static_cast<double>(kRateHz), false); }
    // A poll with the parameters of the last one: only the copy.
    tovrin::AcquisitionSnapshot pollAgain(const std::vector<tovrin::PlotWindowRequest>& windows,
                                          tovrin::DisplayMode mode) {
        return engine_->pollDisplay(channelId(1), false, mode, allChannels(), windows, false,
                                    tovrin::SpectrumResolution::High, flip_ ? 10.0 : 11.0, 0.1);
    }
    tovrin::AcquisitionEngine& engine() { return *engine_; }

private:
    std::shared_ptr<ManualSteadyClock> clock_;
    FedSource* source_ = nullptr;
    std::unique_ptr<tovrin::AcquisitionEngine> engine_;
    bool flip_ = false;
};

double millisecondsOf(const std::chrono::steady_clock::time_point& begin) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

template <typename Work>
double wallMs(Work&& work) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    return millisecondsOf(begin);
}

std::size_t pointsOf(const tovrin::AcquisitionSnapshot& snapshot) {
    std::size_t points = 0;
    for (const tovrin::ChannelLiveStatus& status : snapshot.channels) {
        points += status.points.size();
        for (const tovrin::DisplaySeries& series : status.series) {
            points += series.points.size();
        }
    }
    return points;
}

void printSpread(const char* what, const benchtiming::Spread& spread, const char* unit) {
    std::printf("  %s: %.3f %s (median of %d; min %.3f, max %.3f)\n", what, spread.median, unit, kPairs,
                spread.minimum, spread.maximum);
}

// Rebuilds after each 33 ms of samples: 60 s windows against 1 s windows.
void measureRefreshRebuilds(benchmark::State& state, tovrin::DisplayMode mode, const char* label) {
    DisplayRig minute;
    DisplayRig second;
    const auto minuteWindows = pairsOfWindows(60.0);
    const auto secondWindows = pairsOfWindows(1.0);
    // The first poll of each builds its series afresh.
    const std::size_t minutePoints = pointsOf(minute.poll(minuteWindows, mode));
    const std::size_t secondPoints = pointsOf(second.poll(secondWindows, mode));
    std::vector<double> minuteMs;
    std::vector<double> secondMs;
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            minute.refreshSamples();
            second.refreshSamples();
            double a = 0.0;
            double b = 0.0;
            if (pair % 2 == 0) {
                a = wallMs([&] { benchmark::DoNotOptimize(minute.poll(minuteWindows, mode)); });
                b = wallMs([&] { benchmark::DoNotOptimize(second.poll(secondWindows, mode)); });
            } else {
                b = wallMs([&] { benchmark::DoNotOptimize(second.poll(secondWindows, mode)); });
                a = wallMs([&] { benchmark::DoNotOptimize(minute.poll(minuteWindows, mode)); });
            }
            minuteMs.push_back(a);
            secondMs.push_back(b);
            ratios.push_back(a / b);
        }
    }
    const benchtiming::Spread minuteSpread = benchtiming::spreadOf(minuteMs);
    const benchtiming::Spread ratio = benchtiming::spreadOf(ratios);
    std::printf("display rebuild after 33 ms of samples, %s, 16 channels in 8 windows (%zu and %zu points)\n", label,
                minutePoints, secondPoints);
    printSpread("60 s windows", minuteSpread, "ms");
    printSpread("1 s windows ", benchtiming::spreadOf(secondMs), "ms");
    benchtiming::printAgainstGoal("  60 s / 1 s", ratio, ratios.size(), "<=", kGoalRatio, ratio.median <= kGoalRatio);
    std::printf("  60 s windows against the %.0f ms goal: %.2f of it: %s\n", kGoalMs, minuteSpread.median / kGoalMs,
                minuteSpread.median <= kGoalMs ? "met" : "MISSED");
    state.counters["ratio"] = ratio.median;
    state.counters["minute_ms"] = minuteSpread.median;
}

void BM_RefreshRebuildMode0(benchmark::State& state) {
    measureRefreshRebuilds(state, tovrin::DisplayMode::Envelope, "mode 0 (envelope)");
}
void BM_RefreshRebuildMode1(benchmark::State& state) {
    measureRefreshRebuilds(state, tovrin::DisplayMode::Mean, "mode 1 (mean of 0.1 s)");
}

// For information: rebuilds whose series start afresh, as after a switch
// of the display mode, and the copy of the largest snapshot.
void BM_FreshRebuildAndCopy(benchmark::State& state) {
    DisplayRig rig;
    const auto minuteWindows = pairsOfWindows(60.0);
    const auto lengths = eightLengthsOfAll();
    std::vector<double> fresh;
    std::vector<double> copies;
    std::vector<double> largestFresh;
    std::size_t largestPoints = 0;
    for (auto _ : state) {
        for (int round = 0; round < 11; ++round) {
            const tovrin::DisplayMode mode = round % 2 == 0 ? tovrin::DisplayMode::Envelope : tovrin::DisplayMode::Mean;
            fresh.push_back(wallMs([&] { benchmark::DoNotOptimize(rig.poll(minuteWindows, mode)); }));
            largestFresh.push_back(wallMs([&] { largestPoints = pointsOf(rig.poll(lengths, mode)); }));
            copies.push_back(wallMs([&] { benchmark::DoNotOptimize(rig.pollAgain(lengths, mode)); }));
        }
    }
    std::printf("for information, 16 channels at 4800 S/s with a minute of history:\n");
    printSpread("rebuild afresh, 8 windows of 60 s         ", benchtiming::spreadOf(fresh), "ms");
    printSpread("rebuild afresh, every channel in 8 lengths", benchtiming::spreadOf(largestFresh), "ms");
    std::printf("  (%zu points)\n", largestPoints);
    printSpread("poll that copies that snapshot            ", benchtiming::spreadOf(copies), "ms");
    std::vector<double> statistics;
    for (int round = 0; round < 11; ++round) {
        statistics.push_back(wallMs([&] {
            for (int k = 1; k <= kChannels; ++k) {
                benchmark::DoNotOptimize(rig.engine().windowStatistics(channelId(k), 60.0));
            }
        }) / kChannels);
    }
    printSpread("window statistics of 60 s, one channel    ", benchtiming::spreadOf(statistics), "ms");
}

// What the interface thread waits for when the user changes a display
// setting or freezes the display: a poll whose 8 windows change length
// (60 s to 30 s and back), one whose display mode switches, and the request
// of the frozen snapshots of the plot deck's spans. Each is the wall time of
// the call after 33 ms of new samples, against the 5 ms of a refresh. The
// series come from the worker: then frames of samples arrive one by one,
// each followed by a poll (or a take of the frozen snapshots), until the new
// series are there; that time from the change, and the frames it took, are
// for information. So are the longest time the worker waits for the engine
// mutex while it takes 33 ms of samples during a further freeze, and a
// freeze built at once on the calling thread, as without a running worker.
void BM_SettingChangeWait(benchmark::State& state) {
    DisplayRig rig;
    const auto minuteWindows = pairsOfWindows(60.0);
    const auto halfMinuteWindows = pairsOfWindows(30.0);
    const std::vector<double> frozenSpans{0.25, 1.0, 5.0, 20.0, 60.0, 0.0};
    std::vector<double> lengthChanges;
    std::vector<double> modeChanges;
    std::vector<double> freezes;
    std::vector<double> deliveries;
    std::vector<double> deliveryFrames;
    std::vector<double> freezeDeliveries;
    std::vector<double> freezeFrames;
    std::vector<double> workerWaits;
    std::vector<double> freezesAtOnce;
    // The wait for the changing poll, then the frames until its series came.
    const auto change = [&](const std::vector<tovrin::PlotWindowRequest>& windows, tovrin::DisplayMode mode,
                            std::vector<double>& waits) {
        const auto begin = std::chrono::steady_clock::now();
        waits.push_back(wallMs([&] { benchmark::DoNotOptimize(rig.handOver(windows, mode)); }));
        int frames = 0;
        do {
            rig.feedFrame();
            ++frames;
        } while (rig.pollHandedOver(windows, mode).displaySettingPending);
        deliveries.push_back(millisecondsOf(begin));
        deliveryFrames.push_back(frames);
    };
    for (auto _ : state) {
        for (int round = 0; round < kPairs; ++round) {
            const bool shorter = round % 2 == 0;
            rig.poll(shorter ? minuteWindows : halfMinuteWindows, tovrin::DisplayMode::Envelope);
            rig.refreshSamples();
            change(shorter ? halfMinuteWindows : minuteWindows, tovrin::DisplayMode::Envelope, lengthChanges);
            rig.poll(minuteWindows, tovrin::DisplayMode::Envelope);
            rig.refreshSamples();
            change(minuteWindows, tovrin::DisplayMode::Mean, modeChanges);
            rig.poll(minuteWindows, tovrin::DisplayMode::Envelope);
            rig.refreshSamples();
            const auto begin = std::chrono::steady_clock::now();
            freezes.push_back(wallMs([&] {
                benchmark::DoNotOptimize(rig.engine().requestFrozenSnapshots(frozenSpans, 62.0));
            }));
            int frames = 0;
            do {
                rig.feedFrame();
                ++frames;
            } while (!rig.engine().takeFrozenSnapshots());
            freezeDeliveries.push_back(millisecondsOf(begin));
            freezeFrames.push_back(frames);
            tovrin::AcquisitionEngineProbe::takeLongestWorkerWait(rig.engine());
            std::thread acquiring([&] { rig.refreshSamples(); });
            benchmark::DoNotOptimize(rig.engine().requestFrozenSnapshots(frozenSpans, 62.0));
            acquiring.join();
            workerWaits.push_back(
                std::chrono::duration<double, std::milli>(tovrin::AcquisitionEngineProbe::takeLongestWorkerWait(rig.engine()))
                    .count());
            while (!rig.engine().takeFrozenSnapshots()) {
                rig.feedFrame();
            }
            rig.refreshSamples();
            freezesAtOnce.push_back(wallMs([&] {
                benchmark::DoNotOptimize(rig.engine().snapshotsForWindows(frozenSpans, 62.0));
            }));
        }
    }
    std::printf("interface thread's wait for a setting change, 16 channels at 4800 S/s with a minute of history:\n");
    const auto report = [](const char* what, const std::vector<double>& values) {
        const benchtiming::Spread spread = benchtiming::spreadOf(values);
        printSpread(what, spread, "ms");
        std::printf("    against the %.0f ms goal: %.2f of it: %s\n", kGoalMs, spread.median / kGoalMs,
                    spread.median <= kGoalMs ? "met" : "MISSED");
    };
    report("8 windows from 60 s to 30 s and back    ", lengthChanges);
    report("display mode 0 -> 1, 8 windows of 60 s  ", modeChanges);
    report("freeze, spans 0.25/1/5/20/60 s and all  ", freezes);
    std::printf("for information, from a change until a poll has its series (the worker builds them):\n");
    printSpread("time                                   ", benchtiming::spreadOf(deliveries), "ms");
    printSpread("frames of samples (worker iterations)  ", benchtiming::spreadOf(deliveryFrames), "");
    std::printf("for information, from a freeze until its snapshots are taken (the worker builds them):\n");
    printSpread("time                                   ", benchtiming::spreadOf(freezeDeliveries), "ms");
    printSpread("frames of samples (worker iterations)  ", benchtiming::spreadOf(freezeFrames), "");
    printSpread("worker's longest mutex wait in a freeze", benchtiming::spreadOf(workerWaits), "ms");
    printSpread("freeze built at once, as with no run   ", benchtiming::spreadOf(freezesAtOnce), "ms");
}

BENCHMARK(BM_RefreshRebuildMode0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshRebuildMode1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshRebuildAndCopy)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingChangeWait)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
