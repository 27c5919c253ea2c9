/*
 * Derives a channel's range limit from its descriptor and tests samples against it; an infinite
 * limit makes the test false for every value.
 */
#include "core/channel_descriptor.h"

#include <cmath>
#include <limits>

namespace tovrin {

double channelRawLimit(const ChannelDescriptor& channel) {
    constexpr double kNone = std::numeric_limits<double>::infinity();
    if (channel.calculated) {
        return kNone;
    }
    if (channel.input != InputKind::bridge) {
        return channel.voltageLimit ? *channel.voltageLimit : kNone;
    }
    // A zero gain would give a limit of 0 and flag every non-zero code. With gain 32 and 2 mV/V
    // the limit is 536870.912.
    if (!channel.bridgeLimitMvPerV || channel.gain == 0) {
        return kNone;
    }
    // The raw code at which the bridge ratio reaches the limit.
    return channel.gain * 8388608.0 * *channel.bridgeLimitMvPerV / 1000.0;
}

bool channelOverRange(const ChannelDescriptor& channel, double x) {
    return std::fabs(x) > channelRawLimit(channel);
}

} // namespace tovrin
