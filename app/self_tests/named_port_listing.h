#pragma once

// The port a launch names with --vmt620-port, for the hardware options. A
// stable name such as /dev/serial/by-id/… is a link to the device node the
// system lists, so the name is resolved first; a terminal the system does not
// list as the instrument (a serial adapter, a pseudo-terminal) is listed for
// this launch all the same, so that naming it is enough to reach it.

#include "desktop/controller/controller.h"

#include <QString>

#include <string>

namespace tovrin::desktop {

// The port with its links resolved; as given when it does not exist (the
// connection then reports that it found no port).
QString resolvedInstrumentPort(const QString& port);

// Whether the path is a terminal device: one that opens as a terminal, or
// one held exclusively by an open connection.
bool isTerminalDevice(const std::string& path);

// The system's enumeration, plus the resolved port when the listing lacks it
// and it is a terminal device.
Controller::PortEnumerator enumeratorWithNamedPort(Controller::PortEnumerator system, std::string resolvedPort);

} // namespace tovrin::desktop
