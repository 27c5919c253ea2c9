#include "core/channel_descriptor.h"

#include <cmath>

namespace tovrin {

bool channelOverRange(const ChannelDescriptor& channel, double x) {
    if (channel.calculated) {
        return false;
    }
    if (channel.input != InputKind::bridge) {
        return channel.voltageLimit && std::fabs(x) > *channel.voltageLimit;
    }
    if (!channel.bridgeLimitMvPerV || channel.gain == 0) {
        return false;
    }
    // The raw code at which the bridge ratio reaches the limit.
    const double limitCode = channel.gain * 8388608.0 * *channel.bridgeLimitMvPerV / 1000.0;
    return std::fabs(x) > limitCode;
}

} // namespace tovrin
