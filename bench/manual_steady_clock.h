#pragma once

// A steady clock for the benchmarks' engine rigs: it starts an hour in and
// moves only when the rig advances it or the worker sleeps on it, so that
// the engine's timing follows the samples handed out, not the host.

#include "core/steady_clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>

class ManualSteadyClock final : public tovrin::SteadyClock {
public:
    TimePoint now() override { return TimePoint(std::chrono::nanoseconds(nanoseconds_.load())); }
    void sleepFor(std::chrono::nanoseconds duration) override { nanoseconds_ += duration.count(); }
    void advance(std::int64_t nanoseconds) { nanoseconds_ += nanoseconds; }

private:
    std::atomic<std::int64_t> nanoseconds_{3'600'000'000'000};
};
