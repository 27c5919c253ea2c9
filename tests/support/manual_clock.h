#pragma once

// A steady clock that moves only when a test advances it (or, when asked, by
// the sleeps of the code under test), so that time-outs and cadences are
// tested without real waiting.

#include "core/steady_clock.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace testsupport {

class ManualClock final : public tovrin::SteadyClock {
public:
    explicit ManualClock(bool advanceOnSleep = true) : advanceOnSleep_(advanceOnSleep) {}

    TimePoint now() override {
        const std::lock_guard lock(mutex_);
        return now_;
    }
    void sleepFor(std::chrono::nanoseconds duration) override {
        const std::lock_guard lock(mutex_);
        ++sleeps_;
        if (advanceOnSleep_) {
            now_ += duration;
            unslewed_ += duration;
        }
    }
    TimePoint unslewedNow() override {
        const std::lock_guard lock(mutex_);
        now_ += preempted_;
        unslewed_ += preempted_;
        preempted_ = {};
        return unslewed_;
    }
    // The next reading of the unslewed clock comes this much after the
    // reading before it, as when the thread reading the clocks is preempted
    // between the two: both clocks move on first.
    void preemptBeforeNextUnslewedReading(std::chrono::nanoseconds duration) {
        const std::lock_guard lock(mutex_);
        preempted_ = duration;
    }
    void advance(std::chrono::nanoseconds duration) {
        const std::lock_guard lock(mutex_);
        now_ += duration;
        unslewed_ += duration;
    }
    // Moves the slewed reading alone, as NTP does while it slews the clock.
    void slew(std::chrono::nanoseconds duration) {
        const std::lock_guard lock(mutex_);
        now_ += duration;
    }
    // The machine sleeps for this long: only the clock that runs through a
    // suspend moves.
    void suspend(std::chrono::nanoseconds duration) {
        const std::lock_guard lock(mutex_);
        suspended_ += duration;
    }
    TimePoint throughSuspendNow() override {
        const std::lock_guard lock(mutex_);
        return now_ + suspended_;
    }
    int sleeps() const {
        const std::lock_guard lock(mutex_);
        return sleeps_;
    }

private:
    mutable std::mutex mutex_;
    TimePoint now_{std::chrono::hours(1)};
    TimePoint unslewed_{std::chrono::hours(1)};
    std::chrono::nanoseconds preempted_{};
    std::chrono::nanoseconds suspended_{};
    bool advanceOnSleep_;
    int sleeps_ = 0;
};

inline std::shared_ptr<ManualClock> makeManualClock(bool advanceOnSleep = true) {
    return std::make_shared<ManualClock>(advanceOnSleep);
}

} // namespace testsupport
