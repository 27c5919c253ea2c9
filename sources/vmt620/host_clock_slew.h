#pragma once

// The host clock the times are given in against the host's oscillator: NTP
// slews the one and not the other, so a rate measured against the
// oscillator is the instrument's, while a time is read off the slewed clock.
// Both are read together, in seconds since the start, as frames are handled;
// between two readings the slew is taken to go on evenly. Only the readings
// where the slew changes its pace are kept, so a run without slews keeps
// two, and one with a slew a few more.

#include <cstddef>
#include <vector>

namespace tovrin::vmt620 {

class HostClockSlew {
public:
    // Both clocks read at one instant, in seconds since the start; neither
    // goes back.
    void add(double unslewedSeconds, double slewedSeconds);

    struct Reading {
        double slewed = 0.0; // seconds since the start
        double pace = 1.0;   // slewed seconds per oscillator second
    };
    // The slewed clock at the instant the oscillator read unslewedSeconds,
    // as the readings around it show. Before the first reading the clocks
    // are taken to keep their distance, and after the last one the slew its
    // pace.
    Reading at(double unslewedSeconds) const;

    // Slewed seconds per oscillator second over the long run: the pace the
    // slew has kept for most of the oscillator's time so far, so that NTP's
    // correction of the oscillator's rate counts and a slew that corrects
    // an offset for a while does not. The first 45 s of comparison count as
    // pace 1, so a slew from the start does not pass for the rate.
    double longRunPace() const;

private:
    struct Kept {
        double unslewed = 0.0;
        double offset = 0.0; // slewed less unslewed
    };
    // A reading this close to the line through its neighbours adds nothing.
    static constexpr double kEvenWithinSeconds = 10e-6;
    // Of more readings than this where the slew changed, the older half is
    // forgotten.
    static constexpr std::size_t kKeptReadings = 512;
    static constexpr double kUncomparedSeconds = 45.0;

    // The start: both clocks read 0.
    std::vector<Kept> kept_{Kept{}};
};

} // namespace tovrin::vmt620
