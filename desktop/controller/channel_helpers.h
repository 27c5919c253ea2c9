#pragma once

// Small helpers the controller's channel and device operations share.

#include "core/channel_descriptor.h"
#include "sources/vmt620/serial_endpoint.h"

#include <QString>

#include <span>
#include <string>

namespace tovrin::desktop {

// The UTF-8 bytes of the text; twin of toQString.
std::string toStdString(const QString& text);
QString toQString(const std::string& text);

// The device path, a line feed and the USB serial number: two endpoints are
// the same port when their keys are equal.
std::string endpointKey(const vmt620::SerialEndpoint& endpoint);

// An IEPE or voltage input: scaled by a voltage nameplate, not a bridge's.
bool isVoltageInput(const ChannelDescriptor& channel);

} // namespace tovrin::desktop
