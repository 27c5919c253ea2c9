#pragma once

// The devices of the run whose samples come further from their configured
// rate than the times follow. Their times keep to the configured rate and
// so drift from the computer's clock for as long as the departure lasts: a
// note of the source says it, another that it has ended, and the end of the
// run ends it too.

#include "core/source_note.h"

#include <map>
#include <string>

namespace tovrin::desktop {

struct RateBeyondLimit {
    double configuredRateHz = 0.0;
    double measuredRateHz = 0.0;
};

class RatesBeyondLimit {
public:
    void follow(const SourceNote& note);
    void clear() { byDevice_.clear(); }
    // The device's departure while it lasts, else null.
    const RateBeyondLimit* of(const std::string& deviceId) const;

private:
    std::map<std::string, RateBeyondLimit> byDevice_;
};

} // namespace tovrin::desktop
