#pragma once

// What the user is told of a recording that ended without its file
// complete: which file and the system's reason when the system refused to
// write it, otherwise the writer's own account.

#include "recording/recording_writer.h"

#include <QString>

namespace tovrin::desktop {

QString recordingFailureText(const RecordingWriter::Status& recording);

} // namespace tovrin::desktop
