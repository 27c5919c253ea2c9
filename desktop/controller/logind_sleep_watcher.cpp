/*
 * Listens for logind's sleep signal and passes it to the two handlers while managing a delay lock
 * around them. The lock is taken at construction and on wake, and dropped once the will-sleep
 * handling ends, which lets logind go on. Signals arrive through the Qt slot, so the handlers run
 * in the watcher's thread.
 */
#include "desktop/controller/logind_sleep_watcher.h"

#include "desktop/controller/logind_power_backend.h"

#include <QDBusError>
#include <QDebug>

#include <exception>
#include <utility>

namespace tovrin::desktop {

namespace {

const char* const kPrepareForSleep = "PrepareForSleep";

// Closes the delay lock when the will-sleep handling leaves, however it leaves.
class ReleaseOnExit {
public:
    // Holds a reference to the owner's pointer, so the reset empties the watcher's own member and
    // the next wake can take a new lock.
    explicit ReleaseOnExit(std::unique_ptr<PowerLock>& lock) : lock_(lock) {}
    ~ReleaseOnExit() { lock_.reset(); }
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;

private:
    std::unique_ptr<PowerLock>& lock_;
};

} // namespace

LogindSleepWatcher::LogindSleepWatcher(QDBusConnection bus, DelayLockTaker delayLockTaker, SleepHandlers handlers)
    : bus_(std::move(bus)), takeDelayLock_(std::move(delayLockTaker)), handlers_(std::move(handlers)) {
    const bool subscribed = bus_.connect(QString::fromLatin1(kLogindService), QString::fromLatin1(kLogindPath),
                                         QString::fromLatin1(kLogindManagerInterface),
                                         QString::fromLatin1(kPrepareForSleep), this, SLOT(onPrepareForSleep(bool)));
    if (!subscribed) {
        qWarning().noquote() << "Cannot subscribe to logind's PrepareForSleep:" << bus_.lastError().message();
    }
    // Taken after subscribing, so no lock holds up sleep before the slot that releases it is
    // connected.
    renewDelayLock();
}

LogindSleepWatcher::~LogindSleepWatcher() {
    bus_.disconnect(QString::fromLatin1(kLogindService), QString::fromLatin1(kLogindPath),
                    QString::fromLatin1(kLogindManagerInterface), QString::fromLatin1(kPrepareForSleep), this,
                    SLOT(onPrepareForSleep(bool)));
}

void LogindSleepWatcher::renewDelayLock() {
    // A wake report without a sleep before it keeps the present lock instead of taking a second
    // one.
    if (delayLock_) {
        return;
    }
    try {
        // The taker may also return null, which leaves no lock and logs nothing.
        delayLock_ = takeDelayLock_();
    } catch (const std::exception& error) {
        // The reports still arrive; the system just does not wait for them.
        qWarning().noquote() << "Cannot delay sleep for stopping acquisition:" << error.what();
    }
}

void LogindSleepWatcher::onPrepareForSleep(bool goingToSleep) {
    if (!goingToSleep) {
        // Renewed before the handler runs, so the next sleep is already delayed while didWake is
        // still working.
        renewDelayLock();
        if (handlers_.didWake) {
            handlers_.didWake();
        }
        return;
    }
    // Declared outside the try block, so the lock lasts through the handler and the logging of its
    // failure.
    const ReleaseOnExit release(delayLock_);
    try {
        if (handlers_.willSleep) {
            handlers_.willSleep();
        }
    } catch (const std::exception& error) {
        // Nothing may escape into the event loop; the system sleeps anyway.
        qWarning().noquote() << "Preparing for sleep failed:" << error.what();
    }
}

} // namespace tovrin::desktop
