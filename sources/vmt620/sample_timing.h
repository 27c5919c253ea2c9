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
// does not run at. They bend towards an envelope ahead of them, and jump
// forward to one far ahead, only once it has settled on arrivals spread over
// real seconds: until then frames handled late say only that they came late.
//
// Host time is the ruler: the recorded times are in it, and only the
// arrivals measure the rate the samples come at in it. The instrument's
// millisecond clock keeps its own rate, may step and stamps its frames with
// jitter, so it only has to go forward; it never moves the times. The
// arrivals are measured against the host's oscillator, which NTP does not
// slew, so a slew is never taken for the instrument's rate; the times are
// then read off the host clock as slewed (HostClockSlew). A rate is said in
// the host clock's seconds, which NTP keeps true where the oscillator is off.
//
// Neither of those host clocks runs while the host is suspended, and the
// instrument samples on: the time the host slept is added to both, so that
// the samples after a resume keep their true instants and the arrivals
// show a backlog, not a rate.
//
// A departure beyond the largest one is not followed: the times keep to the
// nominal rate from where they are, without jumping to the arrivals.

#include "sources/vmt620/arrival_envelope.h"
#include "sources/vmt620/host_clock_slew.h"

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
    // stream index firstIndex, processed hostSeconds after the start instant
    // by the host clock, and unslewedSeconds by the host's oscillator, while
    // the host had been suspended for sleptSeconds since the start (neither
    // clock counts those).
    // Throws std::runtime_error when a slow frame does not carry exactly one
    // sample or the device time repeats (slow rates) or goes back.
    FrameTime stamp(std::uint32_t deviceMs, std::size_t sampleCount, std::uint64_t firstIndex, double rateHz,
                    double hostSeconds, double unslewedSeconds, double sleptSeconds = 0.0);
    // The same on a host clock that is never slewed.
    FrameTime stamp(std::uint32_t deviceMs, std::size_t sampleCount, std::uint64_t firstIndex, double rateHz,
                    double hostSeconds) {
        return stamp(deviceMs, sampleCount, firstIndex, rateHz, hostSeconds, hostSeconds);
    }

    // Host seconds per device second.
    double driftRatio() const { return envelope_.ratio(); }

    // How long the host has been suspended since the start, as the newest
    // frame showed.
    double sleptSeconds() const { return sleptSeconds_; }

    // The rate the samples really come at, as the arrivals have settled on
    // it over minutes, where it departs from the nominal rate by more than
    // the ratio's bound.
    std::optional<double> departingRateHz() const;

    // The rate the samples really come at, as the arrivals have settled on
    // it, where it departs from the nominal rate by more than the largest
    // departure followed: the times keep to the nominal rate.
    std::optional<double> rateBeyondLimitHz() const;

private:
    void checkDeviceClock(std::uint32_t deviceMs, bool slow);
    FrameTime onSlewedClock(double anchor, double pace, double period, std::uint64_t firstIndex, bool runsOn,
                            bool slow);

    bool previousSeen_ = false;
    std::uint32_t previousMs_ = 0;
    double nominalRateHz_ = 0.0;
    double sleptSeconds_ = 0.0;
    // The host clock's long-run pace against the oscillator, looked at once
    // a device second.
    double hostPace_ = 1.0;
    std::int64_t pacedSecond_ = -1;
    ArrivalEnvelope envelope_;
    HostClockSlew slew_;
    // The last block stamped: its first sample's device time, its anchor and
    // its host seconds per device second.
    bool stamped_ = false;
    // Whether the settled envelope has placed the times once.
    bool placed_ = false;
    double lastDevice_ = 0.0;
    double lastAnchor_ = 0.0;
    double lastPace_ = 1.0;
    // The same on the slewed host clock, with the block's first index.
    double lastSlewedAnchor_ = 0.0;
    double lastSlewedPeriod_ = 0.0;
    std::uint64_t lastFirstIndex_ = 0;
};

} // namespace tovrin::vmt620
