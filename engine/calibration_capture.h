#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace tovrin {

// The outcome of a calibration-point capture as the interface sees it.
struct CalibrationCaptureResult {
    bool active = false;             // collecting samples
    bool complete = false;           // the last capture reached its target
    std::uint64_t count = 0;         // samples accumulated
    std::uint64_t target = 0;        // samples wanted
    double mean = 0.0;
    double standardDeviation = 0.0;  // population
    std::uint32_t flags = 0;         // SampleFlags of the contributing blocks, plus gap after an index jump
    std::uint64_t number = 0;        // which capture this is: the engine's start handed it out; 0 none
};

// The engine's capture of one calibration point: the worker averages one
// physical channel until the target count is reached or a sample is unusable.
struct CalibrationCapture {
    bool active = false;
    bool complete = false;
    std::uint64_t count = 0;
    std::uint64_t target = 0;
    double mean = 0.0;
    double standardDeviation = 0.0;
    std::uint32_t flags = 0;
    std::uint64_t number = 0; // handed out by the start; a later start never reuses it
    std::string message;   // why the last capture ended without completing
    std::string channelId; // the captured channel; kept by clear()
    double m2 = 0.0;       // Welford sum of squared deviations
    std::int64_t deadline = 0; // steady-clock nanoseconds after which the capture fails

    CalibrationCaptureResult result() const {
        return {active, complete, count, target, mean, standardDeviation, flags, number};
    }

    // Forgets the last capture's outcome; the channel stays chosen.
    void clear() {
        std::string keptChannel = std::move(channelId);
        *this = CalibrationCapture{};
        channelId = std::move(keptChannel);
    }

    // Ends a capture that is still collecting, giving the reason.
    void endIfActive(const std::string& reason) {
        if (active) {
            active = false;
            message = reason;
        }
    }
};

} // namespace tovrin
