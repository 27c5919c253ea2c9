#pragma once

// Where the controller's idle-sleep locks come from. A lock keeps an
// unattended computer from going idle and sleeping while it exists; a sleep
// the user asks for is not held back. Destroying the lock releases it.

#include <QString>

#include <memory>

namespace tovrin::desktop {

class PowerLock {
public:
    virtual ~PowerLock() = default;
};

class PowerBackend {
public:
    virtual ~PowerBackend() = default;

    // Takes a lock that names `why`; runtime_error with the system's reason
    // when it is refused.
    virtual std::unique_ptr<PowerLock> preventIdleSleep(const QString& why) = 0;
};

// What the locks say they are for.
inline constexpr char kAcquisitionLockReason[] = "TOVRIN VMT620 acquisition";
inline constexpr char kTaskLockReason[] = "TOVRIN acquisition task";

} // namespace tovrin::desktop
