#pragma once

#include "sources/vmt620/serial_endpoint.h"
#include "sources/vmt620/transport.h"

namespace tovrin::vmt620 {

// Opens the endpoint's device node as the instrument's exclusive, raw
// 115200 8N1 transport: locked against other programs (flock and the
// terminal's exclusive mode), DTR and RTS raised. Only devicePath is used.
// Throws std::runtime_error when the port cannot be opened, locked or
// configured; nothing stays open then. Closing restores the terminal
// settings found at opening.
TransportPtr openSerialTransport(const SerialEndpoint& endpoint);

} // namespace tovrin::vmt620
