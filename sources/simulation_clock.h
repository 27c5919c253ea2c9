#pragma once

#include <chrono>
#include <memory>

namespace tovrin {

// Where the simulator takes its time from. The simulator derives every sample
// from the time elapsed since start, and paces its reads by sleeping; both go
// through this interface so that a test can drive time by hand.
class SimulationClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~SimulationClock() = default;
    virtual TimePoint now() = 0;
    virtual void sleepFor(std::chrono::nanoseconds duration) = 0;
};

// The host's steady clock with real sleeping.
std::shared_ptr<SimulationClock> steadySimulationClock();

} // namespace tovrin
