#pragma once

// The acquisition worker on its own: a source hands out windows of 32-sample
// blocks of four bridge inputs, one batch per read, and notes the worker's CPU
// time over each window; the engine's clock follows the signal. One rig is
// one engine, warmed up once and then measured window by window.

#include "engine/acquisition_engine.h"
#include "manual_steady_clock.h"
#include "math_channel_workload.h"

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace enginerig {

inline constexpr std::uint64_t kBlockSamples = 32;
inline constexpr double kWarmUpSeconds = 62.0; // past the minute of history and buckets
inline constexpr double kWindowSeconds = 4.0;

// Every allocation of the process, when the benchmark counts them.
inline std::atomic<std::uint64_t> allocations{0};

inline double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Hands out the batches of the current window, one per read, and notes the
// worker's CPU time where a window starts and ends.
class WindowSource final : public tovrin::DataSource {
public:
    WindowSource(std::vector<tovrin::ChannelDescriptor> channels, std::shared_ptr<ManualSteadyClock> clock,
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
    std::shared_ptr<ManualSteadyClock> clock_;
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
    explicit WorkerRig(std::uint64_t rateHz, double warmUpSeconds = kWarmUpSeconds) : rateHz_(rateHz) {
        auto clock = std::make_shared<ManualSteadyClock>();
        auto source = std::make_unique<WindowSource>(bench::bridgeInputs(rateHz), clock, rateHz);
        source_ = source.get();
        engine_ = std::make_unique<tovrin::AcquisitionEngine>(std::move(source), clock);
        engine_->setMathDefinitions(bench::mathDefinitions());
        engine_->start();
        for (double done = 0.0; done < warmUpSeconds; done += kWindowSeconds) {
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

} // namespace enginerig
