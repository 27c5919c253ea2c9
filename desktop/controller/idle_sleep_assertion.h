#pragma once

// The idle-sleep lock held while acquisition tasks exist: taken by the first
// task start, released when the last task ends or the controller goes away.

#include "desktop/controller/power_backend.h"

#include <memory>

namespace tovrin::desktop {

// A new task lock; runtime_error with the system's reason when refused.
std::unique_ptr<PowerLock> createIdleSleepAssertion(PowerBackend& backend);

class IdleSleepAssertion {
public:
    explicit IdleSleepAssertion(std::shared_ptr<PowerBackend> backend);

    // Takes the lock unless it is held; throws what createIdleSleepAssertion throws.
    void acquire();
    void release();
    bool isHeld() const;

private:
    std::shared_ptr<PowerBackend> backend_;
    std::unique_ptr<PowerLock> lock_;
};

} // namespace tovrin::desktop
