#pragma once

#include <cstdint>
#include <string>

namespace tovrin {

// Where an acquisition task stands. Unknown values may arrive from a newer
// recorder; combining code treats them like Idle.
enum class TaskState : std::int32_t {
    Idle = 0,              // created or prepared, nothing running
    WaitingForTrigger = 1, // armed, no file open
    Recording = 2,         // a file is open and receives samples
    Finalizing = 3,        // the writer was asked to stop and is closing the file
    Completed = 4,         // the task ended by itself
    Stopped = 5,           // stopped without a reason text
    Failed = 6,            // ended with a reason text
};

// What a task recorder reports about itself.
struct TaskStatus {
    TaskState state = TaskState::Idle;
    std::uint64_t finishedFiles = 0; // files closed so far
    std::string currentFile;         // path of the file being written or last opened
    std::string message;             // the failure or stop reason; empty otherwise
};

} // namespace tovrin
