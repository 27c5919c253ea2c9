#pragma once

// How the states of several acquisition tasks, and of their writers, show as
// one: the display has room for a single task line and a single recording line.

#include "engine/task_status.h"
#include "recording/recording_writer.h"

#include <string>
#include <utility>
#include <vector>

namespace tovrin {

// The statuses of the tasks in the registry's order, under their task names.
// A task with the empty name stands for the whole and hides the others;
// otherwise files add up, the last non-empty path wins, the state of the
// highest priority wins with its message, and a lower or equal state only
// supplies a message while none is known.
TaskStatus combineTaskStatuses(const std::vector<std::pair<std::string, TaskStatus>>& tasks);

// The recording line: the manual writer's status, unless it is idle while
// tasks exist. Then a single task with the empty name shows its writer's
// status; otherwise the task writers' blocks add up, the last non-empty path
// wins and the state of the highest priority (Recording > Stopping > Failed >
// Finished > Idle) wins with its error text when it has one.
RecordingWriter::Status
combineRecordingStatuses(const RecordingWriter::Status& manual,
                         const std::vector<std::pair<std::string, RecordingWriter::Status>>& taskWriters);

} // namespace tovrin
