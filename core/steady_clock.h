#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tovrin {

// The one seam through which acquisition code reads monotonic time and waits.
// Sources, the source group, the engine and the replay loader take a shared
// clock so that tests can drive time by hand instead of sleeping; the engine
// and the source group must share one instance, because the group's time base
// becomes the engine's elapsed-time origin.
class SteadyClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~SteadyClock() = default;

    virtual TimePoint now() = 0;
    // The host's oscillator as it runs, where now() is slewed by NTP (chrony
    // slews by up to 8.3 %): a clock to measure other clocks' rates against.
    // Its epoch is its own; only differences of its readings mean anything.
    // A clock that is never slewed reads the same as now().
    virtual TimePoint unslewedNow() { return now(); }
    // The steady clock that also counts the time the machine was suspended,
    // where now() stops while it sleeps: schedules kept in the user's time
    // read this one. Its epoch is its own. A clock that never sleeps reads
    // the same as now().
    virtual TimePoint throughSuspendNow() { return now(); }
    virtual void sleepFor(std::chrono::nanoseconds duration) = 0;

    // Waits on `condition` (with `lock` held) until `done` holds or `deadline`
    // on this clock has passed; returns `done()` at the end. The default polls
    // the clock in short real slices, which suits a hand-driven clock; the
    // system clock overrides it with a plain timed wait.
    virtual bool waitUntil(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                           TimePoint deadline, const std::function<bool()>& done);
};

using SteadyClockPtr = std::shared_ptr<SteadyClock>;

// The host's steady clock with real sleeping and timed waits.
SteadyClockPtr systemSteadyClock();

// Nanoseconds of a time point since the clock's epoch, as the engine stores instants.
inline std::int64_t steadyNanoseconds(SteadyClock::TimePoint instant) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(instant.time_since_epoch()).count();
}

} // namespace tovrin
