/*
 * Classifies and ranks task states by value alone, so that folding several tasks needs only a
 * comparison of two numbers.
 */
#include "engine/task_recorder_types.h"

namespace tovrin {

bool isActiveTaskState(TaskState state) {
    return state == TaskState::WaitingForTrigger || state == TaskState::Recording ||
           state == TaskState::Finalizing;
}

// Only the order counts; combineTaskStatuses lets the larger number win.
int taskStatePriority(TaskState state) {
    switch (state) {
    case TaskState::Recording:
        return 6;
    case TaskState::Finalizing:
        return 5;
    case TaskState::WaitingForTrigger:
        return 4;
    case TaskState::Failed:
        return 3;
    case TaskState::Completed:
        return 2;
    case TaskState::Stopped:
        return 1;
    default:
        return 0;
    }
}

} // namespace tovrin
