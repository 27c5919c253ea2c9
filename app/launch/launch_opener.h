#pragma once

// Opens a recording named at launch, or handed over later by the desktop or
// a second launch, in the replay workspace.

#include <QString>

namespace tovrin::desktop {

class MainWindow;
struct ActivationTokens;

// What became of a request to open a recording (an empty path only asks the
// window to come to the front, which it does).
enum class OpenOutcome { Opened, NotARecording, Unreadable };

// Why a recording was refused, as the error box and the terminal say it.
QString refusalReason(OpenOutcome outcome);

// A file is opened when its first bytes are a recording's, whatever its
// name: the desktop recognises recordings by content and offers any of them.
// On success the window comes to the front; on failure an error box names
// the path and says whether the file is no recording or could not be read,
// unless quiet (an unattended run must not wait for a click). The box waits
// for its click before this returns.
OpenOutcome openRecordingAtLaunch(MainWindow& window, const QString& path, bool quiet);

// The same for a request that arrives while the window runs, with the
// tokens of the launch that asked: the window comes to the front whatever
// the outcome. The error box is left open without waiting, so that the one
// who asked is answered at once.
OpenOutcome openRequestedRecording(MainWindow& window, const QString& path, const ActivationTokens& tokens,
                                   bool quiet);

} // namespace tovrin::desktop
