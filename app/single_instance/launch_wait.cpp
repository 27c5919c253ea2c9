/*
 * Polls a condition on the given clock, with the first try made before either limit is looked at.
 */
#include "app/single_instance/launch_wait.h"

namespace tovrin::desktop {

namespace {

// Short enough that an answer is taken without a noticeable delay.
constexpr auto kSlice = std::chrono::milliseconds(20);

} // namespace

bool waitWithNotice(SteadyClock& clock, const LaunchWaitLimits& limits, const std::function<bool()>& tryOnce,
                    const std::function<void()>& notice) {
    const SteadyClock::TimePoint start = clock.now();
    bool noticed = false;
    while (!tryOnce()) {
        const auto waited = clock.now() - start;
        // Tested before the notice, so a wait that passes both limits between two tries ends
        // without one.
        if (waited >= limits.giveUpAfter) {
            return false;
        }
        if (!noticed && waited >= limits.noticeAfter) {
            noticed = true;
            notice();
        }
        clock.sleepFor(kSlice);
    }
    return true;
}

} // namespace tovrin::desktop
