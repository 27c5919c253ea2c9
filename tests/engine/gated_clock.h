// A hand-driven clock that can hold back the threads a test did not expect:
// once held, every thread that has not read the clock before waits in now()
// until the test opens it again. A recording writer's thread first reads the
// clock when it takes a block, so a test can keep a writer closing its file
// (state Stopping) for as long as it needs, without sleeping.
#pragma once

#include "tests/support/manual_clock.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace testsupport {

class GatedClock final : public tovrin::SteadyClock {
public:
    explicit GatedClock(std::shared_ptr<ManualClock> time) : time_(std::move(time)) {}

    TimePoint now() override {
        waitIfHeld();
        return time_->now();
    }
    void sleepFor(std::chrono::nanoseconds duration) override { time_->sleepFor(duration); }

    // Threads that read the clock from now on for the first time wait.
    void holdNewThreads() {
        const std::lock_guard lock(mutex_);
        known_.insert(std::this_thread::get_id());
        held_ = true;
    }
    void open() {
        const std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    // Blocks until some thread waits in now().
    void waitUntilHolding() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_ > 0; });
    }

private:
    void waitIfHeld() {
        std::unique_lock lock(mutex_);
        const auto self = std::this_thread::get_id();
        if (!held_) {
            known_.insert(self);
            return;
        }
        if (known_.count(self) != 0) {
            return;
        }
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_; });
        --waiting_;
    }

    std::shared_ptr<ManualClock> time_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::thread::id> known_;
    bool held_ = false;
    int waiting_ = 0;
};

} // namespace testsupport
