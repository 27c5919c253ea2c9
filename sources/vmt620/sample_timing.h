#pragma once

// Host timestamps of sample frames, derived from the instrument's millisecond
// clock: device time accumulated in 64 bits, scaled by a slowly adapted ratio
// of host to device seconds, and tied to the host clock at the first frame.
// The ratio adapts over seconds of device time and follows when frames can
// have arrived rather than when the host got round to them, so a stall of the
// reading thread does not bend the times. Blocks stamped in turn never start
// before the previous one ends.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tovrin::vmt620 {

struct FrameTime {
    double anchor = 0.0;               // seconds since the acquisition's start instant
    std::optional<double> samplePeriod; // at 60 samples per second and more
};

class SampleTiming {
public:
    // Forgets everything; the next frame is the first one.
    void reset();

    // The time of a frame of sampleCount samples whose first sample has the
    // stream index firstIndex, processed hostSeconds after the start instant.
    // Throws std::runtime_error when a slow frame does not carry exactly one
    // sample or the device time repeats (slow rates) or goes back.
    FrameTime stamp(std::uint32_t deviceMs, std::size_t sampleCount, std::uint64_t firstIndex, double rateHz,
                    double hostSeconds);

    double driftRatio() const { return drift_; }

private:
    bool previousSeen_ = false;
    std::uint32_t previousMs_ = 0;
    std::uint64_t totalMs_ = 0;
    double hostOffset_ = 0.0;
    // The latest host time the last frame can have arrived at: its own host
    // time, or less when the device clock says it came earlier.
    double arrivalBound_ = 0.0;
    double predicted_ = 0.0;
    double drift_ = 1.0;
};

} // namespace tovrin::vmt620
