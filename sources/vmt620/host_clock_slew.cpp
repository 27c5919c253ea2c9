/*
 * Maps unslewed time to slewed time through a short list of readings, each an unslewed time with
 * the offset between the clocks. Between readings the offset runs in a straight line, so add keeps
 * only those where the pace changes. at follows these lines, and longRunPace condenses them into
 * one typical pace. Every method relies on kept_ holding at least one reading, with times strictly
 * rising.
 */
#include "sources/vmt620/host_clock_slew.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace tovrin::vmt620 {

void HostClockSlew::add(double unslewedSeconds, double slewedSeconds) {
    const Kept reading{unslewedSeconds, slewedSeconds - unslewedSeconds};
    Kept& newest = kept_.back();
    // A reading that is not later only updates the newest offset. Times stay strictly rising, so
    // the spans divided by below and in the other methods are never zero.
    if (reading.unslewed <= newest.unslewed) {
        newest.offset = reading.offset;
        return;
    }
    if (kept_.size() >= 2) {
        // The newest reading goes when it lies on the line from the one
        // before it to this one: the slew kept its pace through it.
        const Kept& before = kept_[kept_.size() - 2];
        // With offsets 0 at 0 s, 0.001 at 10 s and 0.002 at 20 s, along is 0.5 and onLine 0.001,
        // so the middle reading is replaced.
        const double along = (newest.unslewed - before.unslewed) / (reading.unslewed - before.unslewed);
        const double onLine = before.offset + (reading.offset - before.offset) * along;
        if (std::abs(newest.offset - onLine) <= kEvenWithinSeconds) {
            newest = reading;
            return;
        }
    }
    kept_.push_back(reading);
    if (kept_.size() > kKeptReadings) {
        // Dropping the oldest in bulk avoids shifting the list on each add. Instants before the
        // remaining readings then get the first one's offset.
        kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(kKeptReadings / 2));
    }
}

HostClockSlew::Reading HostClockSlew::at(double unslewedSeconds) const {
    // Without a segment to follow, the first offset is held and the pace is 1.
    if (kept_.size() < 2 || unslewedSeconds < kept_.front().unslewed) {
        return {unslewedSeconds + kept_.front().offset, 1.0};
    }
    // Nearly every instant asked for lies after the last reading but one.
    std::size_t after = kept_.size() - 1;
    if (unslewedSeconds < kept_[after - 1].unslewed) {
        // The first reading later than the instant ends its segment. The checks above rule out
        // both ends of the list, so a reading exists on either side.
        const auto found =
            std::upper_bound(kept_.begin(), kept_.end(), unslewedSeconds,
                             [](double seconds, const Kept& kept) { return seconds < kept.unslewed; });
        after = static_cast<std::size_t>(std::distance(kept_.begin(), found));
    }
    const Kept& before = kept_[after - 1];
    const Kept& next = kept_[after];
    // An offset growing by 0.001 s over 10 s gives a pace of 1.0001. Past the last reading, the
    // last segment's pace is carried on.
    const double pace = 1.0 + (next.offset - before.offset) / (next.unslewed - before.unslewed);
    return {before.unslewed + before.offset + (unslewedSeconds - before.unslewed) * pace, pace};
}

double HostClockSlew::longRunPace() const {
    // The median pace, each weighed by the oscillator time it held.
    std::vector<std::pair<double, double>> paces{{1.0, kUncomparedSeconds}};
    // Pace 1 starts with a weight of its own, so a short first segment cannot decide the result.
    double total = kUncomparedSeconds;
    for (std::size_t i = 1; i < kept_.size(); ++i) {
        const double span = kept_[i].unslewed - kept_[i - 1].unslewed;
        paces.emplace_back(1.0 + (kept_[i].offset - kept_[i - 1].offset) / span, span);
        total += span;
    }
    // Sorted by pace, the first to bring the running weight to half the total wins: 1.0 for 100 s
    // and 1.0005 for 300 s give 1.0005, as 100 falls short of 200. A brief extreme pace barely
    // moves it, unlike a mean.
    std::sort(paces.begin(), paces.end());
    double weighed = 0.0;
    for (const auto& [pace, span] : paces) {
        weighed += span;
        if (weighed >= 0.5 * total) {
            return pace;
        }
    }
    return paces.back().first;
}

} // namespace tovrin::vmt620
