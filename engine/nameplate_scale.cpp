/*
 * Chooses between two ways of scaling a bridge channel from its sensor data, by searching the
 * channel list for a usable voltage companion. Both ways get the same input configuration.
 */
#include "engine/nameplate_scale.h"

#include "core/calibration.h"

#include <algorithm>

namespace tovrin {

namespace {

constexpr double kDefaultExcitationVolts = 5.0;

} // namespace

ChannelScale bridgeNameplateScale(const ChannelDescriptor& channel, const std::vector<ChannelDescriptor>& channels) {
    const InputConfiguration configuration{channel.rate, channel.gain, channel.sixWire};
    const std::string voltageId = channel.id + kVoltageChannelSuffix;
    // A table with fewer than two points does not count, nor does one for another gain, so
    // changing the channel's gain can switch the result to the ratiometric scale.
    const bool electricalTableForGain =
        std::any_of(channels.begin(), channels.end(), [&](const ChannelDescriptor& c) {
            return c.id == voltageId && c.deviceCalculated && c.deviceElectrical &&
                   c.deviceElectrical->points.size() > 1 && c.deviceElectrical->gain == channel.gain;
        });
    if (electricalTableForGain) {
        return electricalScale(configuration, channel.sensor,
                               channel.bridgeExcitationVolts.value_or(kDefaultExcitationVolts));
    }
    return ratiometricScale(configuration, channel.sensor);
}

} // namespace tovrin
