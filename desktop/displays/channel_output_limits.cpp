/*
 * Turns a channel's scale into a low and high pair, returning at the first source that applies.
 */
#include "desktop/displays/channel_output_limits.h"

#include <algorithm>

namespace tovrin::desktop {

std::optional<ValueLimits> channelOutputLimits(const ChannelScale& scale) {
    if (!scale.valid || scale.referenceFrequencyHz.has_value()) {
        return std::nullopt;
    }
    if (scale.outputRange.has_value() && *scale.outputRange > 0.0) {
        // Offset 3, base offset 1 and output range 10 give zero 2 and limits -8 to 12.
        const double zero = scale.offset - scale.baseOffset;
        return ValueLimits{zero - *scale.outputRange, zero + *scale.outputRange};
    }
    if (!scale.points.empty()) {
        // A falling calibration has b below a, so the values are sorted.
        const double a = scale.points.front().second;
        const double b = scale.points.back().second;
        return ValueLimits{scale.offset + std::min(a, b), scale.offset + std::max(a, b)};
    }
    return std::nullopt;
}

} // namespace tovrin::desktop
