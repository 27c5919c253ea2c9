/*
 * Implements the simulation clock interface with the standard library's steady clock, which never
 * runs backwards, and a sleep that blocks the calling thread.
 */
#include "sources/simulation_clock.h"

#include <thread>

namespace tovrin {

namespace {

class SteadySimulationClock final : public SimulationClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    void sleepFor(std::chrono::nanoseconds duration) override { std::this_thread::sleep_for(duration); }
};

} // namespace

std::shared_ptr<SimulationClock> steadySimulationClock() {
    return std::make_shared<SteadySimulationClock>();
}

} // namespace tovrin
