#pragma once

// Whether a D-Bus daemon answers at all. Qt connects to the system bus on the
// calling thread and waits for the daemon without a limit the caller can set,
// so a daemon that accepts connections and then stays silent (hung, or
// stopped under a debugger) would hang the interface at start-up. The check
// sends the greeting that opens every D-Bus conversation and waits a short
// while for any answer.

#include <chrono>
#include <string>

namespace tovrin::desktop {

// How long the system bus has to answer before the application runs without it.
inline constexpr std::chrono::milliseconds kSystemBusAnswerWait{1000};

// The system bus address: DBUS_SYSTEM_BUS_ADDRESS, else the standard socket.
std::string systemBusAddress();

// True when the address names a unix socket that accepts a connection and
// sends nothing back (not even a hang-up) within `wait`. False when it
// answers, when nothing listens there (Qt fails at once on its own), and for
// addresses the check does not know (tcp and others), which are left to Qt.
bool busStaysSilent(const std::string& address, std::chrono::milliseconds wait);

} // namespace tovrin::desktop
