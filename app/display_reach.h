#pragma once

// Whether a display server that the environment names accepts a
// connection. Asked before the application object exists: the platform
// plug-in aborts the process on a display it cannot reach (a dead Xvfb, a
// stale tmux session, ssh -X without forwarding).

#include <QString>

namespace tovrin::desktop {

// An X11 display as DISPLAY names it, [protocol/][host]:number[.screen]: a
// local one (no host, or "unix") at its socket in /tmp/.X11-unix, abstract
// or in the file system; else TCP port 6000 + number on the host. A name of
// another form counts as reachable, left for the plug-in to judge.
bool x11DisplayReachable(const QString& name);

// A Wayland display as WAYLAND_DISPLAY names it: the compositor's socket, an
// absolute path or one in the runtime folder.
bool waylandDisplayReachable(const QString& name, const QString& runtimeFolder);

} // namespace tovrin::desktop
