#pragma once

// A power backend for benchmarks: the window and controller they build ask
// the system for no sleep locks, so a run neither needs a bus nor keeps the
// machine awake.

#include "desktop/controller/power_backend.h"

#include <memory>

namespace bench {

class NoPowerLocks final : public tovrin::desktop::PowerBackend {
public:
    std::unique_ptr<tovrin::desktop::PowerLock> preventIdleSleep(const QString&) override {
        return std::make_unique<tovrin::desktop::PowerLock>();
    }
};

} // namespace bench
