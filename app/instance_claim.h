#pragma once

// Which of this user's launches runs the window, decided by two locks in the
// user's runtime folder. The system releases each when its holder ends, as
// it ends (a crash included), so neither is ever left behind:
// - the turn: one launch at a time looks for a running window and, finding
//   none, keeps the turn until its own window takes requests, so that
//   launches at the same instant cannot both start a window;
// - the instance: held by the launch that runs the window for as long as it
//   runs; a socket beside a free instance lock is provably left over.

namespace tovrin::desktop {

class InstanceClaim {
public:
    InstanceClaim() = default;
    ~InstanceClaim();
    InstanceClaim(const InstanceClaim&) = delete;
    InstanceClaim& operator=(const InstanceClaim&) = delete;

    // Waits while another launch of this user has the turn. False when the
    // lock cannot be made (no runtime folder of the user's own): the launch
    // then decides without it.
    bool waitForTurn();
    // Takes the instance lock: false while another window of this user runs.
    bool takeInstance();
    bool holdsInstance() const { return instance_ >= 0; }
    // The next launch may decide; the instance lock stays held.
    void endTurn();

private:
    int turn_ = -1;
    int instance_ = -1;
};

} // namespace tovrin::desktop
