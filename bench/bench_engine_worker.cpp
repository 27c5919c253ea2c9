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
#include "engine/acquisition_engine.h"
#include "math_channel_workload.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<std::uint64_t> allocations{0};

} // namespace

// Counts every allocation of the process; the benchmark takes differences
// over windows in which only the worker runs.
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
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

constexpr std::uint64_t kBlockSamples = 32;
constexpr double kWarmUpSeconds = 62.0; // past the minute of history and buckets
constexpr double kWindowSeconds = 4.0;

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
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

// Hands out the batches of the current window, one per read, and notes the
// worker's CPU time where a window starts and ends.
class WindowSource final : public tovrin::DataSource {
public:
    WindowSource(std::vector<tovrin::ChannelDescriptor> channels, std::shared_ptr<SignalClock> clock,
                 std::uint64_t rateHz)
        : channels_(std::move(channels)), clock_(std::move(clock)),
          blockNanoseconds_(static_cast<std::int64_t>(kBlockSamples * 1'000'000'000 / rateHz)) {}

    std::vector<tovrin::ChannelDescriptor> channels() const override { return channels_; }
    void configureInput(const std::string&, const tovrin::InputConfiguration&) override {}
    void start() override {}
    void stop() override {}

    std::vector<tovrin::SampleBlockPtr> read() override {
        std::unique_lock lock(mutex_);
        if (batches_.empty()) {
            endCpu_ = threadCpuSeconds();
            endAllocations_ = allocations.load();
            drained_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !batches_.empty() || closed_; });
            if (closed_) {
                return {};
            }
            startCpu_ = threadCpuSeconds();
            startAllocations_ = allocations.load();
        }
        std::vector<tovrin::SampleBlockPtr> batch = std::move(batches_.front());
        batches_.pop_front();
        clock_->advance(blockNanoseconds_);
        return batch;
    }

    // Hands over a window and waits until the worker has processed it;
    // returns the worker's CPU seconds and allocations over it.
    std::pair<double, std::uint64_t> runWindow(std::deque<std::vector<tovrin::SampleBlockPtr>> batches) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return drained_; }); // the worker waits for work
        drained_ = false;
        batches_ = std::move(batches);
        changed_.notify_all();
        changed_.wait(lock, [&] { return drained_; });
        return {endCpu_ - startCpu_, endAllocations_ - startAllocations_};
    }

    void close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

private:
    std::vector<tovrin::ChannelDescriptor> channels_;
    std::shared_ptr<SignalClock> clock_;
    const std::int64_t blockNanoseconds_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<tovrin::SampleBlockPtr>> batches_;
    bool drained_ = false;
    bool closed_ = false;
    double startCpu_ = 0.0;
    double endCpu_ = 0.0;
    std::uint64_t startAllocations_ = 0;
    std::uint64_t endAllocations_ = 0;
};

// One engine per rate, warmed up once and then measured window by window.
class WorkerRig {
public:
    explicit WorkerRig(std::uint64_t rateHz) : rateHz_(rateHz) {
        auto clock = std::make_shared<SignalClock>();
        auto source = std::make_unique<WindowSource>(bench::bridgeInputs(rateHz), clock, rateHz);
        source_ = source.get();
        engine_ = std::make_unique<tovrin::AcquisitionEngine>(std::move(source), clock);
        engine_->setMathDefinitions(bench::mathDefinitions());
        engine_->start();
        for (double done = 0.0; done < kWarmUpSeconds; done += kWindowSeconds) {
            runWindow();
        }
    }
    ~WorkerRig() {
        source_->close();
        engine_->stop();
    }

    struct Window {
        double cpuSeconds;
        std::uint64_t allocations;
        std::uint64_t inputSamples; // per input channel
        std::uint64_t processedSamples;
    };

    Window runWindow() {
        const auto blocks = static_cast<std::uint64_t>(kWindowSeconds * static_cast<double>(rateHz_)) / kBlockSamples;
        std::deque<std::vector<tovrin::SampleBlockPtr>> batches;
        for (std::uint64_t b = 0; b < blocks; ++b) {
            std::vector<tovrin::SampleBlockPtr> batch;
            for (int k = 1; k <= 4; ++k) {
                batch.push_back(bench::bridgeBlock(k, next_, kBlockSamples, rateHz_));
            }
            batches.push_back(std::move(batch));
            next_ += kBlockSamples;
        }
        const std::uint64_t before = processedSamples();
        const auto [cpu, allocated] = source_->runWindow(std::move(batches));
        return {cpu, allocated, blocks * kBlockSamples, processedSamples() - before};
    }

private:
    // Samples accepted by every channel so far, from the engine's own counters.
    std::uint64_t processedSamples() {
        const tovrin::AcquisitionSnapshot snapshot = engine_->pollDisplay(
            {}, false, tovrin::DisplayMode::Envelope, {}, {}, false, tovrin::SpectrumResolution::High, 10.0, 0.1);
        std::uint64_t total = 0;
        for (const auto& status : snapshot.channels) {
            total += status.samples;
        }
        return total;
    }

    std::uint64_t rateHz_;
    WindowSource* source_;
    std::unique_ptr<tovrin::AcquisitionEngine> engine_;
    std::uint64_t next_ = 0;
};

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
