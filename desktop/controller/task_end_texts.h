#pragma once

// The texts an acquisition task ends with, in the interface language: why it
// ended early and which file it left incomplete.

#include "engine/task_recorder_types.h"

#include <QString>

#include <exception>
#include <string>

namespace tovrin::desktop {

// "Interrupted", with the reason when there is one.
QString interruptedMessage(const QString& reason);
// For a task whose recording was refused before it ever recorded.
QString notStartedMessage(const QString& reason);

// A reason the engine or a source gave, translated.
QString runtimeReason(const std::string& reason);
// A refusal or failure thrown while a task runs; a file the writer would not
// create is named with the system's reason, as Start names it.
QString taskErrorText(const std::exception& error);
// Why the engine's task ended early, or `fallback` (the run's failure) when
// the task gives no reason of its own.
QString engineFailureReason(const TaskStatus& engine, const std::string& fallback);

// The end as told, followed by the note on a file it left incomplete, when
// there is one: the note names the file unless the end already did.
QString withIncompleteFileNote(const QString& endMessage, const TaskStatus& engine);

} // namespace tovrin::desktop
