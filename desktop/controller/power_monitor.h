#pragma once

// Holds the idle-sleep lock while a real instrument acquires, and reports the
// system going to sleep and waking up. Keeps the object name of the platform
// it was first written for ("macPowerMonitor"), which the rest of the
// application looks it up by.
//
// A lock that cannot be taken is not an error for the acquisition: the
// monitor warns once per streak of failures and tries again at most every
// kRetryInterval, so a refusing or hanging logind is not asked on every
// refresh.

#include "core/steady_clock.h"
#include "desktop/controller/power_backend.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace tovrin::desktop {

class PowerMonitor : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kRetryInterval{5};

    PowerMonitor(std::shared_ptr<PowerBackend> backend, SteadyClockPtr clock, QObject* parent = nullptr);
    ~PowerMonitor() override;

    void setPreventIdleSleep(bool prevent);
    bool isPreventingIdleSleep() const;

    // From now on the backend's sleep and wake reports arrive as the two
    // signals, until the monitor goes.
    void watchSystemSleep();

signals:
    void systemWillSleep();
    void systemDidWake();

private:
    std::shared_ptr<PowerBackend> backend_;
    SteadyClockPtr clock_;
    std::unique_ptr<PowerLock> lock_;
    bool failing_ = false; // the last attempt of this streak failed and was reported
    std::optional<SteadyClock::TimePoint> retryAt_;
    bool watchingSleep_ = false;
};

} // namespace tovrin::desktop
