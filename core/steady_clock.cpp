/*
 * Reads the host's monotonic clocks and waits on a condition until a deadline. The base waitUntil
 * polls now(), so it works for a clock moved by hand, while SystemSteadyClock leaves the timing to
 * the condition variable, since its now() is std::chrono::steady_clock itself.
 */
#include "core/steady_clock.h"

#include <thread>
#include <time.h>

namespace tovrin {

bool SteadyClock::waitUntil(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                            TimePoint deadline, const std::function<bool()>& done) {
    // A hand-driven clock does not move while we wait, so wake up often enough
    // to notice when a test advances it.
    constexpr auto slice = std::chrono::milliseconds(1);
    // done is tested before the deadline, so a condition that already holds gives true even when
    // the deadline has passed.
    while (!done()) {
        if (now() >= deadline)
            return done();
        // Releases the lock while waiting, so another thread can change what done reads, and holds
        // it again before done is called.
        condition.wait_for(lock, slice);
    }
    return true;
}

namespace {

// Carries another clock's reading in the steady clock's type: 5 s and 250 ns become 5000000250 ns.
// The type does not stop a caller from mixing it with now(), which would be meaningless.
SteadyClock::TimePoint reading(clockid_t clock) {
    timespec value{};
    clock_gettime(clock, &value);
    return SteadyClock::TimePoint(std::chrono::seconds(value.tv_sec) + std::chrono::nanoseconds(value.tv_nsec));
}

class SystemSteadyClock final : public SteadyClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    TimePoint unslewedNow() override { return reading(CLOCK_MONOTONIC_RAW); }
    TimePoint throughSuspendNow() override { return reading(CLOCK_BOOTTIME); }
    void sleepFor(std::chrono::nanoseconds duration) override { std::this_thread::sleep_for(duration); }
    bool waitUntil(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, TimePoint deadline,
                   const std::function<bool()>& done) override {
        return condition.wait_until(lock, deadline, done);
    }
};

} // namespace

SteadyClockPtr systemSteadyClock() {
    // Made once, on the first call, even if threads race to it; later calls share the same
    // instance.
    static const SteadyClockPtr clock = std::make_shared<SystemSteadyClock>();
    return clock;
}

} // namespace tovrin
