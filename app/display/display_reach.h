#pragma once

// Whether a display server that the environment names takes this program as
// a client. Asked before the application object exists: the platform
// plug-in aborts the process on a display it cannot reach (a dead Xvfb, a
// stale tmux session, ssh -X without forwarding, a server that refuses a
// user without its cookie), and waits for ever on one that accepts the
// connection and never answers (a stopped server, a silent listener). Each
// question is asked in a child process that is killed at the limit.

#include <QString>

#include <chrono>

namespace tovrin::desktop {

// Long enough for a remote display over a slow link, short enough that a
// launch against a display that never answers does not seem to hang.
constexpr std::chrono::milliseconds kDisplayAnswerLimit{5000};

enum class DisplayFault {
    None,            // the display takes the program
    NotReached,      // nothing to connect to, or the connection failed
    Refused,         // the server answered and refused the client
    Silent,          // no answer within the limit
    NotADisplayName, // the name is of no form the client library knows
    NoSuchScreen,    // the display has no screen of the number named
};

struct DisplayAnswer {
    DisplayFault fault = DisplayFault::None;
    // The server's own reason for a refusal, as it gave it; may be empty.
    QString serverReason;
    bool answers() const { return fault == DisplayFault::None; }
};

// An X11 display as DISPLAY names it, in any form the X client library
// takes (":0", "host:0", "unix:0", a socket's path): it connects and
// completes the handshake, as the platform plug-in will.
DisplayAnswer askX11Display(const QString& name);

// A Wayland display as WAYLAND_DISPLAY names it (the compositor's socket, an
// absolute path or one in the runtime folder): the compositor completes the
// protocol's round trip, as the platform plug-in's first one. A compositor
// that accepts the connection and never answers is silent.
DisplayAnswer askWaylandDisplay(const QString& name, const QString& runtimeFolder);

} // namespace tovrin::desktop
