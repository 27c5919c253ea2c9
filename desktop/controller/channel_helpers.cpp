/*
 * Converts text between Qt and standard strings, builds a port's comparison key and tells
 * voltage-type inputs from the rest.
 */
#include "desktop/controller/channel_helpers.h"

#include <algorithm>

namespace tovrin::desktop {

std::string toStdString(const QString& text) {
    return text.toStdString();
}

QString toQString(const std::string& text) {
    return QString::fromStdString(text);
}

std::string endpointKey(const vmt620::SerialEndpoint& endpoint) {
    // Another USB serial number on the same path gives a different key.
    return endpoint.devicePath + '\n' + endpoint.usbSerialNumber;
}

bool isVoltageInput(const ChannelDescriptor& channel) {
    return channel.input == InputKind::iepe || channel.input == InputKind::voltage;
}

} // namespace tovrin::desktop
