#pragma once

// A steady clock that moves only when the benchmark moves it and whose sleeps
// last until it has: a source that paces its reads by sleeping (the
// simulator's 10 ms) wakes exactly when the hand-set time reaches its wake
// time, does one iteration of its thread and sleeps again before `advanceTo`
// returns. So the acquisition thread and the interface thread take turns in a
// fixed order, and what the interface shows at a given time does not depend on
// the machine's speed or load.

#include "core/steady_clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace bench {

class HandPacedClock final : public tovrin::SteadyClock {
public:
    TimePoint now() override {
        const std::lock_guard lock(mutex_);
        return now_;
    }

    void sleepFor(std::chrono::nanoseconds duration) override {
        std::unique_lock lock(mutex_);
        if (released_) {
            now_ += duration;
            return;
        }
        const TimePoint wake = now_ + duration;
        sleeperWake_ = wake;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_ || now_ >= wake; });
        sleeperWake_.reset();
        ++wakes_;
    }

    // Moves the time to `to`. A sleeper due by then has woken, run and gone
    // back to sleep when this returns; false when it did not sleep again
    // within a generous real-time bound (its thread ended or hangs).
    bool advanceTo(TimePoint to) {
        std::unique_lock lock(mutex_);
        now_ = std::max(now_, to);
        changed_.notify_all();
        return changed_.wait_for(lock, kGiveUp, [&] { return sleeperWake_ && *sleeperWake_ > now_; });
    }

    // Waits until a thread sleeps on the clock, as the acquisition thread
    // does between its reads.
    bool waitForSleeper() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kGiveUp, [&] { return sleeperWake_.has_value(); });
    }

    // How many sleeps have ended: one per read of a pacing source.
    std::uint64_t wakes() const {
        const std::lock_guard lock(mutex_);
        return wakes_;
    }

    // From now on sleeps move the time and return at once, so that the
    // acquisition thread can be stopped and joined.
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    static constexpr std::chrono::seconds kGiveUp{30};

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    TimePoint now_{std::chrono::hours(1)};
    std::optional<TimePoint> sleeperWake_;
    std::uint64_t wakes_ = 0;
    bool released_ = false;
};

} // namespace bench
