// The statistics the live numeric cards pull while they paint. The cards
// outlive every engine (a device switch replaces it), and a throw from a
// paint or a slot would end the program, so the engine is looked up on every
// call and nothing escapes.
#include "desktop/controller/controller.h"

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

namespace {

// The window the engine accepts.
constexpr double kShortestWindowSeconds = 0.1;
constexpr double kLongestWindowSeconds = 60.0;

} // namespace

WindowStatistics Controller::windowStatistics(const std::string& channelId, double seconds) const {
    if (engine_ == nullptr || !std::isfinite(seconds)) {
        return {};
    }
    try {
        return engine_->windowStatistics(channelId,
                                         std::clamp(seconds, kShortestWindowSeconds, kLongestWindowSeconds));
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace tovrin::desktop
