/*
 * Turns a request that may be repeated on every refresh into one held lock, and relays the
 * backend's sleep and wake reports as signals. A refusal sets a time before which further requests
 * return without asking the backend; withdrawing the request clears both the lock and that waiting
 * time.
 */
#include "desktop/controller/power_monitor.h"

#include <QDebug>

#include <exception>
#include <utility>

namespace tovrin::desktop {

PowerMonitor::PowerMonitor(std::shared_ptr<PowerBackend> backend, SteadyClockPtr clock, QObject* parent)
    : QObject(parent), backend_(std::move(backend)), clock_(std::move(clock)) {
    setObjectName(QStringLiteral("macPowerMonitor"));
}

PowerMonitor::~PowerMonitor() {
    // The handlers capture this object, so they must be withdrawn before it goes. A monitor that
    // never watched leaves the shared backend's handlers alone.
    if (watchingSleep_) {
        backend_->watchSleep({});
    }
}

void PowerMonitor::watchSystemSleep() {
    watchingSleep_ = true;
    backend_->watchSleep({[this] { emit systemWillSleep(); }, [this] { emit systemDidWake(); }});
}

void PowerMonitor::setPreventIdleSleep(bool prevent) {
    if (!prevent) {
        lock_.reset();
        // The next acquisition starts a new streak and tries at once.
        failing_ = false;
        retryAt_.reset();
        return;
    }
    if (lock_) {
        return;
    }
    const SteadyClock::TimePoint now = clock_->now();
    if (retryAt_ && now < *retryAt_) {
        return;
    }
    try {
        lock_ = backend_->preventIdleSleep(QString::fromLatin1(kAcquisitionLockReason));
        failing_ = false;
        retryAt_.reset();
    } catch (const std::exception& error) {
        if (!failing_) {
            qWarning().noquote() << "Cannot prevent idle sleep during acquisition:" << error.what();
        }
        failing_ = true;
        // Counted from before the call: a refusal that took 2 s to arrive leaves 3 s of waiting.
        retryAt_ = now + kRetryInterval;
    }
}

bool PowerMonitor::isPreventingIdleSleep() const {
    return lock_ != nullptr;
}

} // namespace tovrin::desktop
