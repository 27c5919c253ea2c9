/*
 * Keeps the latest reported rate departure of each device. One kind of note sets or replaces the
 * device's entry, the other erases it, and other notes change nothing.
 */
#include "desktop/controller/rates_beyond_limit.h"

#include <algorithm>
#include <string_view>

namespace tovrin::desktop {

namespace {

// A figure the note lacks reads as 0; the departure is still recorded.
double figure(const SourceNote& note, std::string_view name) {
    const auto found = std::find_if(note.figures.begin(), note.figures.end(),
                                    [name](const auto& entry) { return entry.first == name; });
    return found == note.figures.end() ? 0.0 : found->second;
}

} // namespace

void RatesBeyondLimit::follow(const SourceNote& note) {
    if (note.event == kRateBeyondLimitNote) {
        byDevice_[note.deviceId] = {figure(note, "configuredRateHz"), figure(note, "measuredRateHz")};
    } else if (note.event == kRateWithinLimitNote) {
        byDevice_.erase(note.deviceId);
    }
}

const RateBeyondLimit* RatesBeyondLimit::of(const std::string& deviceId) const {
    const auto found = byDevice_.find(deviceId);
    // Points into the map: valid until this device's entry is erased or the map cleared, whatever
    // happens to other devices.
    return found == byDevice_.end() ? nullptr : &found->second;
}

} // namespace tovrin::desktop
