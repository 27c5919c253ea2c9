#pragma once

// The earliest arrivals of an instrument's frames, as a straight line from
// device time to host time: host = offset + ratio × device.
//
// A frame can reach the host only after its newest sample was taken, and it
// is handled later still whenever the reading thread is late; it is never
// early. So every frame's lateness (host time less device time) lies on or
// above the line of the true clocks, and the frames that came on time lie on
// it. The line is the lower envelope of the latenesses: its slope is taken
// from the lower hull of the earliest frame of each second over the last
// minutes, and its offset from the earliest frame of all, at that slope. A
// late frame, a stall's backlog or a late start lie above the envelope and
// move nothing.
//
// Evidence is what arrived over host time as well as device time. A backlog
// handled in one burst fills many seconds of device time within an instant
// of host time; all it shows is that the device had reached its newest frame
// by then. So a bucket whose earliest frame came within half a second of host
// time after the newest kept one belongs to the same burst: the lower of the
// two stays, the other adds nothing.
//
// The state is a fixed number of one-second buckets, so the work per frame
// does not grow with the length of the run.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tovrin::vmt620 {

class ArrivalEnvelope {
public:
    // The ratio of host to device seconds never leaves 1 ± this. Quartz
    // clocks on either side keep well within a tenth of it; beyond it the
    // frames show the host's scheduling, not a clock.
    static constexpr double kRatioBound = 500e-6;

    // A frame whose newest sample the device took at deviceSeconds (from the
    // first sample) was handled at hostSeconds.
    void add(double deviceSeconds, double hostSeconds);

    // The host time at which the device reached deviceSeconds, by the
    // earliest arrivals. Needs one frame added.
    double hostTime(double deviceSeconds) const;

    // Host seconds per device second.
    double ratio() const { return 1.0 + slope_; }

    // Host seconds per device second that the instrument's own clock shows
    // (1 until it is known otherwise): the ratio stays within the bound
    // around it.
    void expectRatio(double ratio);

    // Whether the envelope rests on arrivals spread over ten seconds of
    // device time and of host time: a backlog handled in one burst never
    // settles it.
    bool settled() const;

private:
    struct Arrival {
        double device = 0.0;
        double lateness = 0.0; // host less device seconds
        double host() const { return device + lateness; }
    };
    static constexpr std::size_t kBuckets = 128;
    static constexpr double kBucketSeconds = 1.0;
    static constexpr std::size_t kSettledBuckets = 10;
    static constexpr double kSettledHostSeconds = 9.0;
    // Earliest arrivals of buckets closer than this in host time are one burst.
    static constexpr double kBurstSeconds = 0.5;

    void closeBucket();
    Arrival& newest();
    const Arrival& newest() const;
    void fitSlope();
    double offsetAtSlope() const;

    // The closed buckets' earliest arrivals, oldest first from first_.
    std::array<Arrival, kBuckets> window_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    // The bucket being filled: its number and its earliest arrival at the
    // current slope.
    std::int64_t bucket_ = -1;
    Arrival earliest_{};
    double earliestOffset_ = 0.0;
    double windowOffset_ = 0.0;
    double slope_ = 0.0;
    double expectedRatio_ = 1.0;
};

} // namespace tovrin::vmt620
