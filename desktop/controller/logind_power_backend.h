#pragma once

// Idle-sleep locks from systemd-logind: an "idle" inhibitor in "block" mode,
// which logind hands out as a file descriptor; closing it releases the lock.
// Sleep and wake come from logind's PrepareForSleep signal, with a "sleep"
// inhibitor in "delay" mode held while awake (LogindSleepWatcher).
// Calls are short-timed, so a logind that hangs cannot stall the caller for
// long. Without a system bus, or without logind on it (containers, minimal
// sessions), every lock is a no-op that counts as held, there are no sleep
// reports, and one notice each says so. A system bus that accepts and never
// answers is given up after a short check, as if there were none.

#include "desktop/controller/power_backend.h"

#include <QDBusConnection>

#include <memory>

namespace tovrin::desktop {

class LogindSleepWatcher;

inline constexpr char kLogindService[] = "org.freedesktop.login1";
inline constexpr char kLogindPath[] = "/org/freedesktop/login1";
inline constexpr char kLogindManagerInterface[] = "org.freedesktop.login1.Manager";
// The application as logind lists it among the inhibitors.
inline constexpr char kInhibitorWho[] = "TovrinMeasurement";
inline constexpr int kLogindTimeoutMs = 500;

class LogindPowerBackend final : public PowerBackend {
public:
    explicit LogindPowerBackend(QDBusConnection bus, int timeoutMs = kLogindTimeoutMs);
    ~LogindPowerBackend() override;

    // runtime_error "logind Inhibit failed (<D-Bus error name>: <message>)"
    // when logind refuses or does not answer in time.
    std::unique_ptr<PowerLock> preventIdleSleep(const QString& why) override;
    void watchSleep(SleepHandlers handlers) override;
    void setNoticeSink(std::function<void(const QString&)> sink) override { noticeSink_ = std::move(sink); }

private:
    // logind's lock; null when no logind serves its name on the bus.
    std::unique_ptr<PowerLock> inhibit(const QString& what, const QString& why, const QString& mode);
    // Whether logind holds its name on the bus, asked with the short time-out.
    bool logindRuns();
    void noticeOnce(bool& noticed, const char* text);

    QDBusConnection bus_;
    int timeoutMs_;
    bool warnedNoIdleLocks_ = false;
    bool warnedNoSleepReports_ = false;
    std::unique_ptr<LogindSleepWatcher> sleepWatcher_;
    std::function<void(const QString&)> noticeSink_;
};

// The backend the application uses: logind on the system bus.
std::shared_ptr<PowerBackend> makeSystemPowerBackend();

} // namespace tovrin::desktop
