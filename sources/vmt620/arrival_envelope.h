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
// Device time here is the samples' own count at the nominal rate. The ratio
// keeps within 1 ± kRatioBound, which quartz clocks on either side keep well
// within, unless the arrivals prove that the samples come at another rate:
// the slope of the hull's edge, less what the spread of the earliest
// arrivals leaves uncertain over its length, departs from 1 by more than the
// bound. The bound then lies around the proven
// departure, which grows towards the measured one as the arrivals span more
// time.
//
// Host time here is the host's oscillator, which NTP does not slew; the
// ratio is in its seconds. The departures, their figures and the bounds are
// in the seconds of the host clock the times are given in, which NTP keeps
// true: the oscillator's seconds at the clock's long-run pace against it.
//
// Whether a departure lies beyond the largest one is decided once, where
// the arrivals prove it on one side; the decision holds until they prove
// the other. A departure right at the largest one is followed.
//
// The state is a fixed number of one-second buckets, so the work per frame
// does not grow with the length of the run.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tovrin::vmt620 {

class ArrivalEnvelope {
public:
    // The ratio of host to device seconds keeps within 1 ± this unless the
    // arrivals prove otherwise; beyond it, over seconds, the frames show the
    // host's scheduling, not a clock.
    static constexpr double kRatioBound = 500e-6;
    // No instrument's samples depart further from their rate, either way:
    // arrivals that show more are not followed, and only said.
    static constexpr double kLargestDeparture = 0.05;

    // A frame whose newest sample the device took at deviceSeconds (from the
    // first sample) was handled at hostSeconds.
    void add(double deviceSeconds, double hostSeconds);

    // The host time at which the device reached deviceSeconds, by the
    // earliest arrivals. Needs one frame added.
    double hostTime(double deviceSeconds) const;

    // Host clock seconds per oscillator second, over the long run and as
    // the slew keeps it now.
    void setHostPace(double longRun, double now) {
        hostPace_ = longRun;
        hostPaceNow_ = now;
    }

    // Oscillator seconds per device second.
    double ratio() const { return 1.0 + slope_; }

    // The lowest and the highest ratio the times may run at, in oscillator
    // seconds: the bound around the host clock's pace, long-run or now,
    // widened by the departure the arrivals prove.
    double lowestRatio() const;
    double highestRatio() const;

    // Whether the arrivals have proved a departure beyond the largest one:
    // the times then keep to the nominal rate on the host clock.
    bool beyondLimit() const { return beyond_; }

    // The device time by which the arrivals proved the departure that holds
    // now, if one does.
    std::optional<double> departureProvenAt() const;

    // The ratio the arrivals measure where they prove that it departs from
    // 1 by more than the bound, once they span two minutes of device time
    // and the figure has settled.
    std::optional<double> settledDeparture() const;

    // The ratio the arrivals measure where the samples' rate departs from
    // the nominal one by more than kLargestDeparture, once they span two
    // minutes of device time: a departure that is not followed.
    std::optional<double> settledDepartureBeyondLimit() const;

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
    // The earliest arrival of a second lies at least this far above the true
    // line even on an idle host (the link's latency varies by about as much).
    static constexpr double kArrivalFloorSeconds = 0.001;
    // A departure measured over this much device time is the settled figure.
    static constexpr double kSettledDepartureSeconds = 120.0;

    void closeBucket();
    Arrival& newest();
    const Arrival& newest() const;
    void fitSlope();
    void weighDeparture(const std::array<Arrival, kBuckets>& hull, std::size_t size, const Arrival& from,
                        const Arrival& to);
    double offsetAtSlope() const;
    double boundedPaceNow() const;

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
    double hostPace_ = 1.0;
    double hostPaceNow_ = 1.0;
    // The smallest departure of the host clock's ratio from 1 that the
    // arrivals prove (0 while they prove none), and the measured one with
    // the device time it was measured over.
    double provenSlope_ = 0.0;
    double measuredSlope_ = 0.0;
    double measuredSpan_ = 0.0;
    double provenAt_ = 0.0;
    // Whether the departure lies beyond the largest one, and its measure
    // there with the device time it was measured over.
    bool beyond_ = false;
    double beyondSlope_ = 0.0;
    double beyondSpan_ = 0.0;
};

} // namespace tovrin::vmt620
