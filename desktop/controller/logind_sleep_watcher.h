#pragma once

// Turns logind's PrepareForSleep(bool) signal into sleep and wake reports.
// A "delay" sleep inhibitor is held while the system is awake, so logind
// waits (at most its InhibitDelayMaxSec, 5 s by default) until the will-sleep
// handler has finished; the inhibitor is closed as soon as the handler
// returns, also when it throws, and taken again on wake.

#include "desktop/controller/power_backend.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <memory>

namespace tovrin::desktop {

class LogindSleepWatcher : public QObject {
    Q_OBJECT

public:
    using DelayLockTaker = std::function<std::unique_ptr<PowerLock>()>;

    // Subscribes on `bus` and takes the first delay lock.
    LogindSleepWatcher(QDBusConnection bus, DelayLockTaker delayLockTaker, SleepHandlers handlers);
    ~LogindSleepWatcher() override;
    LogindSleepWatcher(const LogindSleepWatcher&) = delete;
    LogindSleepWatcher& operator=(const LogindSleepWatcher&) = delete;

    bool holdsDelayLock() const { return delayLock_ != nullptr; }

private slots:
    void onPrepareForSleep(bool goingToSleep);

private:
    void renewDelayLock();

    QDBusConnection bus_;
    DelayLockTaker takeDelayLock_;
    SleepHandlers handlers_;
    std::unique_ptr<PowerLock> delayLock_;
};

} // namespace tovrin::desktop
