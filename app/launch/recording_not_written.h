#pragma once

// A recording whose file could not be written, as the terminal is told of
// it: which file, the system's reason, and what the file keeps. A run that
// ends with such a recording ends with its own code, so that a script sees
// that the data is incomplete.

#include "recording/recording_writer.h"

#include <QString>

namespace tovrin::desktop {

class Controller;

// The failure and what stays in the file: the bytes written so far, or that
// nothing was.
QString recordingNotWrittenText(const RecordingWriter::Status& recording);

// Concludes the controller's recordings as the program ends, names on
// standard error each one whose file the system refused meanwhile, and
// returns the code to end with: 21 then, unless exitCode already tells
// another failure.
int concludeRecordingsAtExit(Controller& controller, int exitCode);

} // namespace tovrin::desktop
