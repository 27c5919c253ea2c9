// A clock for tests of background replay loads.
#pragma once

#include "core/steady_clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testsupport {

// The controller's clock, through which the replay loader also reads time:
// the loader thread passes a set number of readings, enough for the first
// published batch, and then waits in the next until the test opens the gate,
// so the background load is still running at a known point.
class LoaderGateClock final : public tovrin::SteadyClock {
public:
    LoaderGateClock(tovrin::SteadyClockPtr time, int loaderReadingsBeforeGate)
        : time_(std::move(time)), left_(loaderReadingsBeforeGate) {}
    ~LoaderGateClock() override { open(); }

    TimePoint now() override {
        if (std::this_thread::get_id() != owner_) {
            std::unique_lock lock(mutex_);
            if (left_ > 0) {
                --left_;
            } else {
                waiting_ = true;
                changed_.notify_all();
                changed_.wait(lock, [&] { return open_; });
            }
        }
        return time_->now();
    }
    void sleepFor(std::chrono::nanoseconds duration) override { time_->sleepFor(duration); }

    bool waitUntilLoaderWaits() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return waiting_; });
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    const tovrin::SteadyClockPtr time_;
    const std::thread::id owner_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable changed_;
    int left_;
    bool waiting_ = false;
    bool open_ = false;
};

} // namespace testsupport
