#pragma once

// The per-user runtime folder (XDG_RUNTIME_DIR), where the single-instance
// socket lives. A session without one (a plain su, cron, some containers)
// would leave the framework to pick a fallback and warn about it at every
// launch; the program settles the folder itself first.

#include <QString>

namespace tovrin::desktop {

// When XDG_RUNTIME_DIR is empty, points it at /run/user/<uid> when that is
// the user's own private folder, else at <temp>/runtime-<user> (the
// framework's own fallback), created private to the user. Leaves it empty
// when neither can be made safe; the framework then says so itself.
void settleRuntimeFolder();

// The path of the file of that name in the runtime folder (the instance
// socket and its locks): the folder is the user's alone (the framework
// insists on 0700), so nobody else can make or hold these files.
QString runtimeFilePath(const QString& name);

} // namespace tovrin::desktop
