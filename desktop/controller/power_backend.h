#pragma once

// Where the controller's idle-sleep locks come from. A lock keeps an
// unattended computer from going idle and sleeping while it exists; a sleep
// the user asks for is not held back. Destroying the lock releases it.

#include <QString>

#include <functional>
#include <memory>

namespace tovrin::desktop {

class PowerLock {
public:
    virtual ~PowerLock() = default;
};

// Who hears of system sleep and wake.
struct SleepHandlers {
    std::function<void()> willSleep;
    std::function<void()> didWake;
};

class PowerBackend {
public:
    virtual ~PowerBackend() = default;

    // Takes a lock that names `why`; runtime_error with the system's reason
    // when it is refused.
    virtual std::unique_ptr<PowerLock> preventIdleSleep(const QString& why) = 0;

    // Reports the system going to sleep and waking up, on the thread that
    // called this, until it is called again; empty handlers stop the reports.
    // The system waits for willSleep to return before it sleeps, for a few
    // seconds at most. A backend that cannot tell does nothing.
    virtual void watchSleep(SleepHandlers handlers) { static_cast<void>(handlers); }

    // Where the backend says, once, what the system does not offer (no
    // system bus, no logind): the session log. Until this is called, and for
    // a backend that has nothing to say, Qt's warnings.
    virtual void setNoticeSink(std::function<void(const QString&)> sink) { static_cast<void>(sink); }
};

// What the locks say they are for.
inline constexpr char kAcquisitionLockReason[] = "TOVRIN VMT620 acquisition";
inline constexpr char kTaskLockReason[] = "TOVRIN acquisition task";
inline constexpr char kSleepDelayReason[] = "TOVRIN stops acquisition before sleep";

} // namespace tovrin::desktop
