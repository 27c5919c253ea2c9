#pragma once

// The launch's side of the hand-over: it sends its request to the user's
// running window and waits, within limits, for the window to take it and
// then to say what became of it.

#include "app/launch/launch_opener.h"
#include "app/single_instance/handoff_request.h"
#include "app/single_instance/launch_wait.h"

#include <functional>
#include <optional>

namespace tovrin::desktop {

// A window in its event loop takes a request at once; one that has just
// started may be a while drawing itself first.
inline constexpr LaunchWaitLimits kAcknowledgementWait{std::chrono::seconds(2), std::chrono::seconds(20)};
// Opening a large recording takes a while.
inline constexpr LaunchWaitLimits kOutcomeWait{std::chrono::seconds(2), std::chrono::seconds(30)};

struct HandoffAnswer {
    bool taken = false;                 // a running window of this user has the request (or will read it)
    bool acknowledged = false;          // the window said it took it
    std::optional<OpenOutcome> outcome; // what it answered; none when it did not say
};

// Asks this user's running window, when one listens. notice is called once
// when an answer is slow in coming.
HandoffAnswer handOffToRunningInstance(const HandoffRequest& request, SteadyClock& clock,
                                       const std::function<void()>& notice);
// The same on the system clock, silently.
HandoffAnswer handOffToRunningInstance(const HandoffRequest& request);

} // namespace tovrin::desktop
