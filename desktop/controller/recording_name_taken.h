#pragma once

// A recording never replaces a file: whether a name is taken, and what the
// user is told when it is.

#include <QString>

namespace tovrin::desktop {

// Anything at the path, a link that leads nowhere included: the writer would
// refuse it.
bool recordingNameTaken(const QString& path);

// The refusal of a taken name, naming the file (a folder by its whole path),
// in the interface language.
QString recordingNameTakenText(const QString& path);

} // namespace tovrin::desktop
