#pragma once

// The records a task recorder takes and reports.

#include "recording/recording_file_error.h"
#include "recording/recording_writer.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// What a task records and where; handed over with every start.
struct TaskRecordingSettings {
    std::filesystem::path outputFolder; // must exist and be a folder
    std::string filePrefix;             // letters, digits, "-" and "_" only
    std::string metadataJson;           // the complete metadata text of each file
    std::vector<std::string> channelIds;
};

enum class TaskState : std::int32_t {
    Idle = 0,
    WaitingForTrigger = 1,
    Recording = 2,
    Finalizing = 3, // the writer is closing the file
    Completed = 4,  // ended by itself
    Stopped = 5,    // stopped without a reason
    Failed = 6,     // ended with a reason
};

struct TaskStatus {
    TaskState state = TaskState::Idle;
    std::uint64_t finishedFiles = 0;
    std::string currentFile; // being written, or the last one opened
    std::string message;     // failure or stop reason
    // The writer's refusal to create a triggered file, which names the file
    // and the system's reason; `message` then holds its text.
    std::optional<RecordingFileError> fileError;
    // The writer's account of a file the system refused to write or close
    // (the file and the system's reason); `message` then holds its text.
    std::optional<RecordingWriter::Status> writeFailure;
    // A file the task left incomplete when it was stopped or failed while
    // writing it; the samples up to that moment are in it.
    std::string incompleteFile;
    // Triggers that came while a file was being closed and so made no file
    // of their own.
    std::uint64_t missedTriggers = 0;
};

// Waiting, recording and finalizing tasks are active.
bool isActiveTaskState(TaskState state);

// Which state shows when several tasks are folded into one: Recording >
// Finalizing > WaitingForTrigger > Failed > Completed > Stopped > Idle; an
// unknown value ranks with Idle.
int taskStatePriority(TaskState state);

} // namespace tovrin
