/*
 * Keeps at most one idle-sleep lock; acquisitions are not counted, so a single release drops it.
 */
#include "desktop/controller/idle_sleep_assertion.h"

#include <utility>

namespace tovrin::desktop {

std::unique_ptr<PowerLock> createIdleSleepAssertion(PowerBackend& backend) {
    return backend.preventIdleSleep(QString::fromLatin1(kTaskLockReason));
}

IdleSleepAssertion::IdleSleepAssertion(std::shared_ptr<PowerBackend> backend) : backend_(std::move(backend)) {}

void IdleSleepAssertion::acquire() {
    if (!lock_) {
        // If this throws, lock_ stays empty and a later acquire tries again.
        lock_ = createIdleSleepAssertion(*backend_);
    }
}

void IdleSleepAssertion::release() {
    lock_.reset();
}

bool IdleSleepAssertion::isHeld() const {
    return lock_ != nullptr;
}

} // namespace tovrin::desktop
