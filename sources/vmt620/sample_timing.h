#pragma once

// Host timestamps of sample frames. The instrument's samples are its finest
// clock: sample k was taken k / rate device seconds after the first one. The
// earliest arrivals of the frames map device time to host time (a ratio and
// an offset, ArrivalEnvelope), so a reading thread that is late, stalls or
// starts late does not bend the times.
//
// The recorded times start at the start instant, or just after it, and run
// on from block to block, never back: each block's period is the nominal one
// scaled by the ratio and a gentle correction towards the envelope, and
// never beyond the ratio's bound, so no block claims a rate the instrument
// does not run at. Only when the envelope lies far ahead do they jump
// forward to it.
//
// The instrument's millisecond clock is checked for order only.

#include "sources/vmt620/arrival_envelope.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tovrin::vmt620 {

struct FrameTime {
    double anchor = 0.0;                // seconds since the acquisition's start instant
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

    // Host seconds per device second.
    double driftRatio() const { return envelope_.ratio(); }

private:
    void checkDeviceClock(std::uint32_t deviceMs, bool slow);

    bool previousSeen_ = false;
    std::uint32_t previousMs_ = 0;
    ArrivalEnvelope envelope_;
    // The last block stamped: its first sample's device time, its anchor and
    // its host seconds per device second.
    bool stamped_ = false;
    double lastDevice_ = 0.0;
    double lastAnchor_ = 0.0;
    double lastPace_ = 1.0;
};

} // namespace tovrin::vmt620
