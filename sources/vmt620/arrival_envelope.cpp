#include "sources/vmt620/arrival_envelope.h"

#include <algorithm>
#include <cmath>

namespace tovrin::vmt620 {

void ArrivalEnvelope::add(double deviceSeconds, double hostSeconds) {
    const Arrival arrival{deviceSeconds, hostSeconds - deviceSeconds};
    const auto bucket = static_cast<std::int64_t>(std::floor(deviceSeconds / kBucketSeconds));
    if (bucket_ >= 0 && bucket > bucket_) {
        closeBucket();
    }
    const double offset = arrival.lateness - slope_ * arrival.device;
    if (bucket_ < 0 || bucket > bucket_ || offset < earliestOffset_) {
        earliest_ = arrival;
        earliestOffset_ = offset;
    }
    bucket_ = std::max(bucket_, bucket);
}

double ArrivalEnvelope::hostTime(double deviceSeconds) const {
    const double offset = count_ > 0 ? std::min(windowOffset_, earliestOffset_) : earliestOffset_;
    return offset + (1.0 + slope_) * deviceSeconds;
}

double ArrivalEnvelope::lowestRatio() const {
    const double lowest = 1.0 + std::min(provenSlope_, 0.0) - kRatioBound;
    return std::min(lowest / hostPace_, lowest / boundedPaceNow());
}

double ArrivalEnvelope::highestRatio() const {
    const double highest = 1.0 + std::max(provenSlope_, 0.0) + kRatioBound;
    return std::max(highest / hostPace_, highest / boundedPaceNow());
}

// The long-run pace is known only after a while; until then, and where the
// oscillator's rate is corrected anew, the pace the slew keeps now may show
// it. No oscillator is off by more than the bound.
double ArrivalEnvelope::boundedPaceNow() const {
    return std::clamp(hostPaceNow_, 1.0 - kRatioBound, 1.0 + kRatioBound);
}

std::optional<double> ArrivalEnvelope::departureProvenAt() const {
    if (provenSlope_ == 0.0) {
        return std::nullopt;
    }
    return provenAt_;
}

std::optional<double> ArrivalEnvelope::settledDeparture() const {
    if (provenSlope_ == 0.0 || measuredSpan_ < kSettledDepartureSeconds) {
        return std::nullopt;
    }
    return 1.0 + measuredSlope_;
}

std::optional<double> ArrivalEnvelope::settledDepartureBeyondLimit() const {
    if (!beyond_ || beyondSpan_ < kSettledDepartureSeconds) {
        return std::nullopt;
    }
    return 1.0 + beyondSlope_;
}

bool ArrivalEnvelope::settled() const {
    return count_ >= kSettledBuckets && newest().host() - window_[first_].host() >= kSettledHostSeconds;
}

ArrivalEnvelope::Arrival& ArrivalEnvelope::newest() {
    return window_[(first_ + count_ - 1) % kBuckets];
}

const ArrivalEnvelope::Arrival& ArrivalEnvelope::newest() const {
    return window_[(first_ + count_ - 1) % kBuckets];
}

void ArrivalEnvelope::closeBucket() {
    if (count_ > 0 && earliest_.host() - newest().host() < kBurstSeconds) {
        // The same burst: the bucket counts only where it lies lower.
        Arrival& kept = newest();
        if (earliestOffset_ < kept.lateness - slope_ * kept.device) {
            kept = earliest_;
            // Until the burst is over, its lowest frame so far shows only
            // that the device had got that far: it bends no slope.
            windowOffset_ = offsetAtSlope();
        }
        return;
    }
    if (count_ == kBuckets) {
        first_ = (first_ + 1) % kBuckets;
        --count_;
    }
    window_[(first_ + count_) % kBuckets] = earliest_;
    ++count_;
    fitSlope();
    windowOffset_ = offsetAtSlope();
}

// The line below every bucket's earliest arrival that lies highest at their
// mean device time: the edge of their lower hull that spans that time. One
// bucket lying high (all of its frames caught in a stall) leaves the hull
// and the slope alone.
void ArrivalEnvelope::fitSlope() {
    if (count_ < 2) {
        slope_ = (1.0 + provenSlope_) / hostPace_ - 1.0;
        return;
    }
    std::array<Arrival, kBuckets> hull;
    std::size_t size = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < count_; ++i) {
        const Arrival& point = window_[(first_ + i) % kBuckets];
        sum += point.device;
        while (size >= 2) {
            const Arrival& a = hull[size - 2];
            const Arrival& b = hull[size - 1];
            const double turn = (b.device - a.device) * (point.lateness - a.lateness) -
                                (b.lateness - a.lateness) * (point.device - a.device);
            if (turn > 0.0) {
                break;
            }
            --size;
        }
        hull[size++] = point;
    }
    const double mean = sum / static_cast<double>(count_);
    std::size_t edge = 0;
    while (edge + 2 < size && hull[edge + 1].device < mean) {
        ++edge;
    }
    const Arrival& from = hull[edge];
    const Arrival& to = hull[edge + 1];
    const double slope = (to.lateness - from.lateness) / (to.device - from.device);
    weighDeparture(hull, size, from, to);
    slope_ = std::clamp(slope, lowestRatio() - 1.0, highestRatio() - 1.0);
}

// The edge measures the slope over its length. Each of its ends lies above
// the true line by about the earliest arrivals' spread: the floor plus the
// median height of the buckets above the hull, a figure that grows with the
// host's scheduling. A departure counts as proven only beyond what that
// leaves uncertain; one proven within the bound again is withdrawn. The
// same holds for the largest departure, so that a rate right at it is
// decided once and not again on every edge.
void ArrivalEnvelope::weighDeparture(const std::array<Arrival, kBuckets>& hull, std::size_t size,
                                     const Arrival& from, const Arrival& to) {
    if (!settled()) {
        return;
    }
    std::array<double, kBuckets> heights{};
    std::size_t edge = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const Arrival& point = window_[(first_ + i) % kBuckets];
        while (edge + 2 < size && hull[edge + 1].device < point.device) {
            ++edge;
        }
        const Arrival& left = hull[edge];
        const Arrival& right = hull[edge + 1];
        const double along = (point.device - left.device) / (right.device - left.device);
        heights[i] = point.lateness - (left.lateness + (right.lateness - left.lateness) * along);
    }
    const auto middle = heights.begin() + static_cast<std::ptrdiff_t>(count_ / 2);
    std::nth_element(heights.begin(), middle, heights.begin() + static_cast<std::ptrdiff_t>(count_));
    const double length = to.device - from.device;
    // In the host clock's seconds per device second, less 1; a departure is
    // proven only where the pace the slew keeps now shows it too, so that
    // neither a slew under way nor the first minute, before the long-run
    // pace is known, passes for a rate.
    const double oscillatorSlope = (to.lateness - from.lateness) / length;
    const double measured = (1.0 + oscillatorSlope) * hostPace_ - 1.0;
    const double measuredNow = (1.0 + oscillatorSlope) * hostPaceNow_ - 1.0;
    const double uncertainty = 2.0 * (kArrivalFloorSeconds + *middle) / length;
    const double span = newest().device - window_[first_].device;
    // The samples' rate departs by nominal ÷ measured − 1, and the limit
    // holds alike for samples that come faster and slower.
    const auto beyondTheLargest = [](double slope) {
        return std::abs(1.0 / (1.0 + slope) - 1.0) > kLargestDeparture;
    };
    const double least = measured - std::copysign(std::min(uncertainty, std::abs(measured)), measured);
    const double most = measured + std::copysign(uncertainty, measured);
    if (!beyond_ && beyondTheLargest(least)) {
        // Not followed: the times keep to the nominal rate from here.
        beyond_ = true;
        provenSlope_ = 0.0;
        measuredSlope_ = 0.0;
        measuredSpan_ = 0.0;
    } else if (beyond_ && !beyondTheLargest(most)) {
        beyond_ = false;
    }
    if (beyond_) {
        beyondSlope_ = measured;
        beyondSpan_ = span;
        return;
    }
    if (std::abs(measured) - uncertainty > kRatioBound && std::abs(measuredNow) - uncertainty > kRatioBound &&
        measured * measuredNow > 0.0) {
        if (provenSlope_ == 0.0) {
            provenAt_ = newest().device;
        }
        // An edge of a second or two leaves much uncertain; the departure a
        // longer one proved on the same side still holds, and the ratio may
        // still follow the arrivals below it.
        const double proven = measured - std::copysign(uncertainty, measured);
        if (provenSlope_ * proven <= 0.0 || std::abs(proven) > std::abs(provenSlope_)) {
            provenSlope_ = proven;
        }
        measuredSlope_ = measured;
        measuredSpan_ = span;
    } else if (std::abs(measured) + uncertainty <= kRatioBound) {
        provenSlope_ = 0.0;
        measuredSlope_ = 0.0;
        measuredSpan_ = 0.0;
    }
}

double ArrivalEnvelope::offsetAtSlope() const {
    double offset = window_[first_].lateness - slope_ * window_[first_].device;
    for (std::size_t i = 1; i < count_; ++i) {
        const Arrival& point = window_[(first_ + i) % kBuckets];
        offset = std::min(offset, point.lateness - slope_ * point.device);
    }
    return offset;
}

} // namespace tovrin::vmt620
