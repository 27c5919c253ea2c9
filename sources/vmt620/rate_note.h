#pragma once

// When a figure of the samples' rate is said: the first one the arrivals
// settle on, and again whenever the settled figure moves further from the
// one said than the ratio's bound, so that a rate that keeps drifting is
// not left at its first figure.

#include "sources/vmt620/arrival_envelope.h"

#include <cmath>
#include <optional>

namespace tovrin::vmt620 {

class RateNote {
public:
    // Whether the settled figure (if any) is to be said now; it is then
    // the one said.
    bool due(std::optional<double> settledRateHz) {
        if (!settledRateHz ||
            (said_ && std::abs(*settledRateHz / *said_ - 1.0) <= ArrivalEnvelope::kRatioBound)) {
            return false;
        }
        said_ = settledRateHz;
        return true;
    }

private:
    std::optional<double> said_;
};

} // namespace tovrin::vmt620
