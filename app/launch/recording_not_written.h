#pragma once

// A recording whose file could not be written, as the terminal is told of
// it: which file, the system's reason, and what the file keeps. A run that
// ends with such a recording ends with its own code, so that a script sees
// that the data is incomplete.

#include "recording/recording_writer.h"

#include <QString>

#include <cstdint>
#include <string>

namespace tovrin::desktop {

class Controller;

// The bytes from the file's start to the end of its last whole frame: what
// a reader can use of a file cut short (a torn frame at its end is not); 0
// when not even its metadata is whole.
std::uint64_t readableRecordingBytes(const std::string& path);

// The failure and what stays in the file: the bytes a reader can use (up
// to the end of the last whole frame), or that nothing was kept.
QString recordingNotWrittenText(const RecordingWriter::Status& recording);

// Who sees the window as the program ends: its user, who closed it and saw
// every failure it showed before, or nobody (a signal, a lost display, a
// logout), who is told of every failed recording not yet acknowledged.
enum class EndingWatched { ByItsUser, ByNobody };

// Concludes the controller's recordings as the program ends, names on
// standard error each one whose file the system refused that the ending's
// witness has not seen, and returns the code to end with: 21 then, unless
// exitCode already tells another failure.
int concludeRecordingsAtExit(Controller& controller, int exitCode, EndingWatched watched);

} // namespace tovrin::desktop
