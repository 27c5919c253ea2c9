// A power backend that counts the locks it has handed out and still held,
// refuses on demand, and reports sleep and wake when the test says so.
#pragma once

#include "desktop/controller/power_backend.h"

#include <QStringList>

#include <memory>
#include <stdexcept>

namespace testsupport {

class FakePowerBackend final : public tovrin::desktop::PowerBackend {
public:
    std::unique_ptr<tovrin::desktop::PowerLock> preventIdleSleep(const QString& why) override {
        ++attempts;
        reasons.append(why);
        if (refusing) {
            throw std::runtime_error("org.freedesktop.DBus.Error.AccessDenied: refused");
        }
        return std::make_unique<Lock>(held_);
    }
    int held() const { return *held_; }

    void watchSleep(tovrin::desktop::SleepHandlers handlers) override { sleepHandlers = std::move(handlers); }
    void reportWillSleep() const {
        if (sleepHandlers.willSleep) {
            sleepHandlers.willSleep();
        }
    }
    void reportDidWake() const {
        if (sleepHandlers.didWake) {
            sleepHandlers.didWake();
        }
    }
    tovrin::desktop::SleepHandlers sleepHandlers;

    bool refusing = false;
    int attempts = 0;
    QStringList reasons;

private:
    class Lock final : public tovrin::desktop::PowerLock {
    public:
        explicit Lock(std::shared_ptr<int> held) : held_(std::move(held)) { ++*held_; }
        ~Lock() override { --*held_; }

    private:
        std::shared_ptr<int> held_;
    };

    std::shared_ptr<int> held_ = std::make_shared<int>(0);
};

} // namespace testsupport
