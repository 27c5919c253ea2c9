#pragma once

// How the window counts the files a task left in its folder: every file,
// complete or not, with the incomplete ones marked, and the triggers that
// made no file because one was being written.

#include "desktop/controller/acquisition_task_definition.h"

#include <QString>

namespace tovrin::desktop {

// The live page's task line speaks of recordings, the task panel of files.
enum class FileCountWording { recordings, files };

// Empty while the task has neither files nor missed triggers.
QString taskFileCountText(const TaskRuntimeStatus& status, FileCountWording wording);

} // namespace tovrin::desktop
