#include "desktop/controller/channel_helpers.h"

#include <algorithm>

namespace tovrin::desktop {

std::string toStdString(const QString& text) {
    return text.toStdString();
}

QString toQString(const std::string& text) {
    return QString::fromStdString(text);
}

bool containsChannel(std::span<const ChannelDescriptor> channels, const std::string& channelId) {
    return std::any_of(channels.begin(), channels.end(),
                       [&](const ChannelDescriptor& channel) { return channel.id == channelId; });
}

std::string endpointKey(const vmt620::SerialEndpoint& endpoint) {
    return endpoint.devicePath + '\n' + endpoint.usbSerialNumber;
}

bool isFormulaChannel(const ChannelDescriptor& channel) {
    return channel.calculated && !channel.deviceCalculated;
}

} // namespace tovrin::desktop
