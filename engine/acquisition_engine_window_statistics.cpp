/*
 * Computes one channel's statistics over its most recent seconds, from the live history and under
 * the engine's mutex.
 */
#include "engine/acquisition_engine.h"

#include <cmath>
#include <stdexcept>

namespace tovrin {

WindowStatistics AcquisitionEngine::windowStatistics(const std::string& channelId, double seconds) const {
    // NaN compares false with both limits, so it needs the finite check.
    if (!std::isfinite(seconds) || seconds < 0.1 || seconds > 60.0) {
        throw std::invalid_argument("Numeric statistics window must be between 0.1 and 60 seconds");
    }
    const std::lock_guard lock(mutex_);
    const auto found = liveStates_.find(channelId);
    if (found == liveStates_.end() || found->second.history.empty()) {
        return {};
    }
    // Measured back from the channel's newest sample, not from the clock.
    const ChannelLiveState& live = found->second;
    // With the newest sample at 42.0 s, a 5 s window starts at 37.0 s.
    return live.momentsSince(live.history.back().time - seconds).statistics();
}

} // namespace tovrin
