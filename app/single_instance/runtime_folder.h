#pragma once

// The per-user runtime folder (XDG_RUNTIME_DIR), where the single-instance
// socket and its locks live. A session without one (a plain su, cron, some
// containers) would leave the framework to pick a fallback and warn about it
// at every launch; the program settles the folder itself first. A folder
// named there that is not the user's private one (another user's, open to
// others, a link) is not used: the program takes the framework's own
// fallback instead, and says so once, where the framework would repeat its
// warning at every look-up.

#include <QString>

namespace tovrin::desktop {

// When XDG_RUNTIME_DIR is empty, points it at /run/user/<uid> when that is
// the user's own private folder, else at the fallback, created private to
// the user; leaves it empty when neither can be made safe. One named there
// that is not the user's private folder is replaced by the fallback (a
// relative WAYLAND_DISPLAY then names its socket in full). Gives the line
// that says a folder named there is not used (empty when none is to be
// said): the caller says it where the launch uses the folder.
QString settleRuntimeFolder();

// The folder the runtime files go in: XDG_RUNTIME_DIR when it is the user's
// private folder (made so when it does not exist yet), else the fallback
// <temp>/runtime-<user>; empty when neither can be had.
QString runtimeFolder();

// The path of the file of that name in the runtime folder (the instance
// socket and its locks): the folder is the user's alone, so nobody else can
// make or hold these files. Empty without a runtime folder.
QString runtimeFilePath(const QString& name);

} // namespace tovrin::desktop
