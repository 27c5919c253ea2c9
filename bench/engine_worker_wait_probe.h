#pragma once

// The engine's own record of how long its worker waited for the engine's
// mutex, for the benchmarks that hold the interface's work against it.

#include "engine/acquisition_engine.h"

#include <chrono>
#include <mutex>

namespace tovrin {

// The longest time the engine's worker has waited for the engine's mutex
// since the last call.
struct AcquisitionEngineProbe {
    static std::chrono::nanoseconds takeLongestWorkerWait(AcquisitionEngine& engine) {
        const std::lock_guard lock(engine.mutex_);
        const std::chrono::nanoseconds longest = engine.longestWorkerWait_;
        engine.longestWorkerWait_ = std::chrono::nanoseconds{0};
        return longest;
    }
};

} // namespace tovrin
