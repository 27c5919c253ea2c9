#pragma once

// What the user is told when the writer refuses to create a recording's
// file: which file and why, in the interface language.

#include "recording/recording_file_error.h"

#include <QString>

namespace tovrin::desktop {

QString recordingFileErrorText(const RecordingFileError& error);

// Why the system refused to create or write the file at path (an errno),
// in the words of the one who chose the path.
QString recordingSystemReason(const QString& path, int error);

} // namespace tovrin::desktop
