#pragma once

// Why a task that does not run cannot start now: one ordered list of reasons
// for the task shown in the editors and for the stored ones alike.

#include "engine/trigger_condition.h"

#include <QString>

#include <string>
#include <vector>

namespace tovrin::desktop {

// What the reasons are decided on; each flag true when nothing is wrong.
struct TaskStartFacts {
    bool channelsChosen = false;
    bool folderChosen = false;
    bool triggerChannelsChosen = true;
    bool endChannelsChosen = true;
    bool triggerExpressionValid = true;
    bool endExpressionValid = true;
};

// The first reason that applies, translated; empty when the task can start.
// Pending channel settings come first, then an acquisition that keeps tasks
// from starting, then the task's own facts. Folder existence, times and
// thresholds are left to the controller's checks at the start.
QString taskStartProblem(bool settingsPending, bool canStartTask, const TaskStartFacts& facts);

// A custom logic over count conditions is checked only when it combines at
// least two; the text is trimmed first.
bool customLogicValid(TriggerLogic logic, const std::string& expression, std::size_t count);

} // namespace tovrin::desktop
