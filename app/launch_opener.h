#pragma once

// Opens a recording named at launch, or handed over later by the desktop or
// a second launch, in the replay workspace.

#include <QString>

namespace tovrin::desktop {

class MainWindow;

// Only files ending in ".tov" (any case) are opened. On success the window
// comes to the front; on failure an error box names the path, unless quiet
// (an unattended run must not wait for a click).
bool openRecordingAtLaunch(MainWindow& window, const QString& path, bool quiet);

} // namespace tovrin::desktop
