#pragma once

// The range of values a channel's scale can give: what the plots mark as the
// channel's limits and scale their smallest span from.

#include "core/channel_scale.h"

#include <optional>

namespace tovrin::desktop {

struct ValueLimits {
    double low = 0.0;
    double high = 0.0;
};

// The valid output range of a scale: around the zero shift by the output
// range, else between the values of its first and last calibration points;
// none for an invalid scale, an IEPE scale (reference frequency) or a scale
// with neither.
std::optional<ValueLimits> channelOutputLimits(const ChannelScale& scale);

} // namespace tovrin::desktop
