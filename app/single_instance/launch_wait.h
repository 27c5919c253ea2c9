#pragma once

// How a launch waits for what another process of this user must do first
// (the launch that starts the window, the running window's answer): it says
// on standard error what it waits for once the wait is no longer short, and
// gives up after a bounded time, so that a launch never waits without end or
// in silence. The waits read a clock handed in, so tests run them on a
// clock of their own.

#include "core/steady_clock.h"

#include <chrono>
#include <functional>

namespace tovrin::desktop {

struct LaunchWaitLimits {
    std::chrono::milliseconds noticeAfter;
    std::chrono::milliseconds giveUpAfter;
};

// Tries until tryOnce returns true or the limit has passed, resting a short
// slice on the clock between tries; calls notice once when the wait reaches
// noticeAfter. Returns whether tryOnce succeeded.
bool waitWithNotice(SteadyClock& clock, const LaunchWaitLimits& limits, const std::function<bool()>& tryOnce,
                    const std::function<void()>& notice);

} // namespace tovrin::desktop
