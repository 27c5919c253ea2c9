#pragma once

// Which of this user's launches runs the window, decided by two locks in the
// user's runtime folder. The system releases each when its holder ends, as
// it ends (a crash included), so neither is ever left behind:
// - the turn: one launch at a time looks for a running window and, finding
//   none, keeps the turn until its own window takes requests, so that
//   launches at the same instant cannot both start a window;
// - the instance: held by the launch that runs the window for as long as it
//   runs; a socket beside a free instance lock is provably left over.

#include "app/single_instance/launch_wait.h"

namespace tovrin::desktop {

// How long a launch waits for the turn: the launch that has it may be slow
// to show its window, or hold it while its start shows a dialog.
inline constexpr LaunchWaitLimits kTurnWait{std::chrono::seconds(2), std::chrono::seconds(30)};

class InstanceClaim {
public:
    InstanceClaim() = default;
    ~InstanceClaim();
    InstanceClaim(const InstanceClaim&) = delete;
    InstanceClaim& operator=(const InstanceClaim&) = delete;

    enum class Turn {
        Taken,  // this launch decides now
        NoLock, // no lock can be made (no runtime folder of the user's own)
        GaveUp, // another launch kept the turn past the limit
    };
    // Waits while another launch of this user has the turn, at most
    // limits.giveUpAfter on the clock; notice is called once the wait has
    // lasted limits.noticeAfter.
    Turn waitForTurn(SteadyClock& clock, const LaunchWaitLimits& limits, const std::function<void()>& notice);
    // The same on the system clock with the launch's limits, silently; true
    // when the turn was taken.
    bool waitForTurn();
    // Takes the instance lock: false while another window of this user runs
    // (instanceError() is then EWOULDBLOCK), or when the lock file cannot
    // be made (the system's error).
    bool takeInstance();
    bool holdsInstance() const { return instance_ >= 0; }
    int instanceError() const { return instanceError_; }
    // The next launch may decide; the instance lock stays held.
    void endTurn();

private:
    int turn_ = -1;
    int instance_ = -1;
    int instanceError_ = 0;
};

} // namespace tovrin::desktop
