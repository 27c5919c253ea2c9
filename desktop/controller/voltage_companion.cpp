/*
 * Finds a bridge's voltage companion and refuses it in two stages, so that the error tells an
 * instrument without the feature from one whose tables do not fit. The result refers to the object
 * that the table lookup returned, not to a copy.
 */
#include "desktop/controller/voltage_companion.h"

#include "core/sample_rate.h"
#include "core/translation.h"

#include <stdexcept>

namespace tovrin::desktop {

const ChannelDescriptor& voltageCompanionChannel(const ChannelTable& channels, const ChannelDescriptor& bridge) {
    const ChannelDescriptor* found = channels.find(bridge.id + kVoltageChannelSuffix);
    if (found == nullptr || !found->deviceCalculated || !found->deviceElectricalByChop) {
        throw std::runtime_error(trStdString("电压载荷标定需要支持按斩波组选表的 VMT620 固件（0.17.12）"));
    }
    const ChannelDescriptor& companion = *found;
    // The deviceElectrical test has to stay ahead of the last comparison, which dereferences it.
    // The gain is compared twice, once for the channel's setting and once for the table it
    // carries.
    const bool matches = companion.electricalChopPair && companion.deviceElectrical &&
                         sameSampleRate(companion.rate, bridge.rate) && companion.gain == bridge.gain &&
                         companion.sixWire == bridge.sixWire && companion.deviceElectrical->gain == bridge.gain;
    if (!matches) {
        throw std::runtime_error(trStdString("请先为设备写入与当前增益匹配的斩波开、关两组电气标定表"));
    }
    return companion;
}

} // namespace tovrin::desktop
