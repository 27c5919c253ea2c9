#pragma once

// Opens a recording named at launch, or handed over later by the desktop or
// a second launch, in the replay workspace.

#include <QString>

namespace tovrin::desktop {

class MainWindow;

// A file is opened when its first bytes are a recording's, whatever its
// name: the desktop recognises recordings by content and offers any of them.
// On success the window comes to the front; on failure an error box names
// the path and says whether the file is no recording or could not be read,
// unless quiet (an unattended run must not wait for a click). The box waits
// for its click before this returns.
bool openRecordingAtLaunch(MainWindow& window, const QString& path, bool quiet);

// The same for a request that arrives while the window runs: an empty path
// only brings the window to the front. The error box is left open without
// waiting, so that the one who asked is answered at once.
bool openRequestedRecording(MainWindow& window, const QString& path, bool quiet);

} // namespace tovrin::desktop
