/*
 * Folds many statuses into one by a single pass over the list: counters are summed, paths
 * overwritten and states compared by rank. Both folds start from a default status and first look
 * for a case where one status is returned whole. No state is kept between calls.
 */
#include "engine/task_status_fold.h"

namespace tovrin {

namespace {

int writerStatePriority(RecordingWriter::State state) {
    switch (state) {
    case RecordingWriter::State::Recording:
        return 4;
    case RecordingWriter::State::Stopping:
        return 3;
    case RecordingWriter::State::Failed:
        return 2;
    case RecordingWriter::State::Finished:
        return 1;
    default:
        return 0;
    }
}

} // namespace

// The empty name is searched for in the whole list first, so its position does not matter.
TaskStatus combineTaskStatuses(const std::vector<std::pair<std::string, TaskStatus>>& tasks) {
    for (const auto& [name, status] : tasks) {
        if (name.empty()) {
            return status;
        }
    }
    TaskStatus combined;
    for (const auto& [name, status] : tasks) {
        combined.finishedFiles += status.finishedFiles;
        if (!status.currentFile.empty()) {
            combined.currentFile = status.currentFile;
        }
        // Strictly greater, so among equal states the first task keeps its message: of two failed
        // tasks the earlier one's reason shows.
        if (taskStatePriority(status.state) > taskStatePriority(combined.state)) {
            combined.state = status.state;
            if (!status.message.empty()) {
                combined.message = status.message;
            }
        } else if (combined.message.empty()) {
            combined.message = status.message;
        }
    }
    return combined;
}

RecordingWriter::Status
combineRecordingStatuses(const RecordingWriter::Status& manual,
                         const std::vector<std::pair<std::string, RecordingWriter::Status>>& taskWriters) {
    if (manual.state != RecordingWriter::State::Idle || taskWriters.empty()) {
        return manual;
    }
    // Here the empty name counts only when it is the sole entry; among several writers it is
    // folded like the others.
    if (taskWriters.size() == 1 && taskWriters.front().first.empty()) {
        return taskWriters.front().second;
    }
    RecordingWriter::Status combined;
    for (const auto& [name, status] : taskWriters) {
        combined.blocksWritten += status.blocksWritten;
        if (!status.path.empty()) {
            combined.path = status.path;
        }
        if (writerStatePriority(status.state) > writerStatePriority(combined.state)) {
            combined.state = status.state;
            // The three fields are taken together so that they describe the same failure; a
            // winning state without an error text leaves the earlier ones in place.
            if (!status.error.empty()) {
                combined.error = status.error;
                combined.systemError = status.systemError;
                combined.fileRemoved = status.fileRemoved;
            }
        }
    }
    return combined;
}

} // namespace tovrin
