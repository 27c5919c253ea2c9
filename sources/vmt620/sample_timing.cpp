#include "sources/vmt620/sample_timing.h"

#include <algorithm>
#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

// Below this rate every frame carries one sample and no sample period.
constexpr double kSlowTimingRateHz = 60.0;
// The recorded times close a distance to the envelope in this much device
// time: slowly enough that the host's scheduling over seconds moves no
// period noticeably (a millisecond of envelope bends it by 100 ppm). Held to
// the ratio's bound, the pace closes no more than half a millisecond a
// second: only a distance of a few milliseconds is gone within a minute,
// and a larger one the times jump (below).
constexpr double kConvergeSeconds = 10.0;
// On the slewed clock the times close a distance a change of the slew's
// pace left in this much device time.
constexpr double kSlewConvergeSeconds = 1.0;
// The instrument starts sampling when the start command reaches it, before
// its answer comes back and the start instant is taken; its first sample
// follows within a conversion or two. A first frame handled later than that
// shows a late reader, so the first block starts no later than this after
// the start instant, plus two sample periods.
constexpr double kFirstSampleAfterStart = 0.005;
// The recorded times never go back: a block starting before the previous one
// ended would be refused downstream. They jump forward to the settled
// envelope where it lies ahead of them, by a distance that starts a new run
// of blocks and so bends no run's period: blocks with periods of their own
// by more than this and eight sample periods.
constexpr double kForwardJumpSeconds = 1.0;
// At slow rates each block is one sample, and a step longer than this
// between two starts a new run from 8 S/s on; below 8 S/s a page's record
// may still take the step in and spread it over its second, a smaller fault
// than times a period or more off for many minutes. A first sample that
// really comes a period or more after the start lies that far ahead once
// the arrivals after it show where the samples are. Distances below the
// second figure the pace closes within a couple of minutes.
constexpr double kSlowRunReachSeconds = 0.5;
constexpr double kSlowJumpSeconds = 0.05;
// Until the arrivals prove that the samples depart from their reported rate,
// the times run at that rate, so by then they lie off on the departure's
// side; for this long after the proof they close that distance at up to
// twice the proven departure, and at least twice the ratio's bound.
constexpr double kCatchUpSeconds = 60.0;
// The first frame cannot tell a first sample that came late from a reader
// that came late, so the times start at the start instant. Once the
// envelope first settles, a few seconds in, it shows where the samples lie:
// the times jump forward to it once, where it lies further ahead than the
// pace closes within half a minute. One run of blocks may take that jump
// in; no later one does.
constexpr double kPlacementReachSeconds = 0.015;

} // namespace

void SampleTiming::reset() {
    *this = SampleTiming{};
}

void SampleTiming::checkDeviceClock(std::uint32_t deviceMs, bool slow) {
    if (previousSeen_) {
        // The device clock wraps every 2^32 ms; the unsigned difference spans the wrap.
        const std::uint32_t step = deviceMs - previousMs_;
        if ((step == 0 && slow) || static_cast<std::int32_t>(step) < 0) {
            throw std::runtime_error("VMT620 设备时间戳重复或倒退，采集已中断");
        }
    }
    previousMs_ = deviceMs;
    previousSeen_ = true;
}

FrameTime SampleTiming::stamp(std::uint32_t deviceMs, std::size_t sampleCount, std::uint64_t firstIndex,
                              double rateHz, double hostSeconds, double unslewedSeconds,
                              double sleptSeconds) {
    const bool slow = rateHz < kSlowTimingRateHz;
    if (slow && sampleCount != 1) {
        throw std::runtime_error("VMT620 低速采样包的有效点数异常，无法确定样点时间");
    }
    checkDeviceClock(deviceMs, slow);
    nominalRateHz_ = rateHz;

    const double period = 1.0 / rateHz;
    const double first = static_cast<double>(firstIndex) * period;
    const std::size_t newestOffset = sampleCount > 0 ? sampleCount - 1 : 0;
    // Both host clocks stop while the host sleeps; the instrument does not.
    sleptSeconds_ = std::max(sleptSeconds_, sleptSeconds);
    slew_.add(unslewedSeconds + sleptSeconds_, hostSeconds + sleptSeconds_);
    const auto second = static_cast<std::int64_t>(first);
    if (second != pacedSecond_) {
        pacedSecond_ = second;
        hostPace_ = slew_.longRunPace();
        envelope_.setHostPace(hostPace_, slew_.at(unslewedSeconds + sleptSeconds_).pace);
    }
    // The frame left the instrument after its newest sample.
    envelope_.add(static_cast<double>(firstIndex + newestOffset) * period, unslewedSeconds + sleptSeconds_);
    const double target = envelope_.hostTime(first);
    const bool followed = !envelope_.beyondLimit();

    const bool settled = envelope_.settled();
    double anchor = 0.0;
    bool runsOn = false;
    if (!stamped_) {
        const double latestFirst = first + kFirstSampleAfterStart + 2.0 * period;
        anchor = target <= latestFirst ? std::max(target, 0.0) : 0.0;
    } else {
        anchor = lastAnchor_ + lastPace_ * (first - lastDevice_);
        const double jumpBeyond = !placed_ ? kPlacementReachSeconds
                                  : slow   ? std::max(kSlowRunReachSeconds - period, kSlowJumpSeconds)
                                           : std::max(kForwardJumpSeconds, 8.0 * period);
        runsOn = true;
        if (settled && followed && target - anchor > jumpBeyond) {
            anchor = target;
            runsOn = false;
        }
    }
    placed_ = placed_ || settled;
    // Frames are never early, so an envelope behind the times always slows
    // them; one ahead of them may show late frames only, until it settles.
    double correction = (anchor - target) / kConvergeSeconds;
    if (!settled) {
        correction = std::max(correction, 0.0);
    }
    double lowest = envelope_.lowestRatio();
    double highest = envelope_.highestRatio();
    const std::optional<double> provenAt = envelope_.departureProvenAt();
    if (provenAt && first - *provenAt < kCatchUpSeconds) {
        const double departure = envelope_.ratio() - 1.0;
        const double reach = std::max(std::abs(departure), ArrivalEnvelope::kRatioBound);
        if (departure < 0.0) {
            lowest -= reach;
        } else {
            highest += reach;
        }
    }
    const double pace =
        followed ? std::clamp(envelope_.ratio() - correction, lowest, highest) : 1.0 / hostPace_;
    stamped_ = true;
    lastDevice_ = first;
    lastAnchor_ = anchor;
    lastPace_ = pace;

    return onSlewedClock(anchor, pace, period, firstIndex, runsOn, slow);
}

// On the slewed host clock a slow block, one sample, is where the clock
// read at its instant, as the readings around it show. A fast block's times
// run on from the previous block as they do on the oscillator, at the pace
// the slew adds, so that a block starts where the previous one ended there
// too; what a change of the slew's pace leaves between them and the clock's
// reading they close within a second or so: the readings are exact, unlike
// the arrivals. Where the times jump, they jump to that reading.
FrameTime SampleTiming::onSlewedClock(double anchor, double pace, double period, std::uint64_t firstIndex,
                                      bool runsOn, bool slow) {
    const HostClockSlew::Reading clock = slew_.at(anchor);
    const double reading = clock.slewed;
    FrameTime time;
    if (slow) {
        // A slow block is one sample, and the next one is a period later.
        time.anchor = runsOn ? std::max(reading, lastSlewedAnchor_ + 0.5 * period) : reading;
        lastSlewedAnchor_ = time.anchor;
        return time;
    }
    double slewedAnchor = reading;
    if (runsOn) {
        slewedAnchor =
            lastSlewedAnchor_ + lastSlewedPeriod_ * static_cast<double>(firstIndex - lastFirstIndex_);
    }
    const double slewedPeriod =
        pace * period * clock.pace - (slewedAnchor - reading) * period / kSlewConvergeSeconds;
    lastSlewedAnchor_ = slewedAnchor;
    lastSlewedPeriod_ = slewedPeriod;
    lastFirstIndex_ = firstIndex;
    time.anchor = slewedAnchor;
    time.samplePeriod = slewedPeriod;
    return time;
}

namespace {

std::optional<double> rateAt(double nominalRateHz, std::optional<double> ratio) {
    if (!ratio) {
        return std::nullopt;
    }
    return nominalRateHz / *ratio;
}

} // namespace

std::optional<double> SampleTiming::departingRateHz() const {
    return rateAt(nominalRateHz_, envelope_.settledDeparture());
}

std::optional<double> SampleTiming::rateBeyondLimitHz() const {
    return rateAt(nominalRateHz_, envelope_.settledDepartureBeyondLimit());
}

} // namespace tovrin::vmt620
