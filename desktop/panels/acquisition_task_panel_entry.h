#pragma once

// One task of the acquisition-task panel as the panel keeps it while another
// task's tab is shown: every editor's value, the per-channel choices of the
// record-channel table and the reason its last start was refused. The codes
// are those of the panel's combo boxes and of the task definition.

#include "desktop/controller/acquisition_task_definition.h"
#include "engine/trigger_condition.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tovrin::desktop {

// The end of a triggered recording, as the end-condition combo box offers it.
enum class TaskEndCondition : std::int32_t {
    none = 0,
    below = 1,    // the trigger channel falls below the end value
    above = 2,    // the trigger channel rises above the end value
    conditions = 3, // the end rows with their own logic
};

struct AcquisitionTaskEntry {
    std::string taskId; // empty for the panel's first task; "task_<n>" for added ones
    QString taskName;
    AcquisitionTaskMode mode = AcquisitionTaskMode::normal;
    QString outputDirectory; // as typed, untrimmed
    // An absent id counts as recorded, without auto-zero, zeroing for 1 s.
    std::map<std::string, bool> includedChannels;
    std::map<std::string, bool> autoZeroEnabled;
    std::map<std::string, double> autoZeroSecondsByChannel;
    bool startImmediately = true;
    QDateTime startsAt;
    bool startEdited = false; // the user set startsAt: it no longer follows the clock
    bool unlimitedDuration = false;
    double durationSeconds = 60.0;
    double intervalSeconds = 300.0;
    double delaySeconds = 10.0;
    int repeatCount = 1;
    bool unlimitedRepeats = false;
    bool limitEnd = false;
    QDateTime endsAt;
    std::string triggerChannel; // C1's channel; empty when none was chosen
    TriggerConditionKind condition = TriggerConditionKind::greater;
    double threshold = 0.0;
    double upperThreshold = 1.0;
    std::uint32_t group = 1;
    TriggerLogic triggerLogic = TriggerLogic::any;
    int triggerMinMatchCount = 2;
    QString triggerExpression; // untrimmed
    std::vector<TriggerCondition> extraTriggerConditions; // C2 onwards
    double holdSeconds = 0.0;
    TaskEndCondition endCondition = TaskEndCondition::none;
    double endThreshold = 0.0;
    TriggerLogic endLogic = TriggerLogic::any;
    int endMinMatchCount = 2;
    QString endExpression; // untrimmed
    std::vector<TriggerCondition> endConditions;
    double endHoldSeconds = 0.0;
    double endPostSeconds = 0.0;
    double preSeconds = 1.0;
    double postSeconds = 5.0;
    QString lastStartMessage; // the controller's text when its last start was refused
};

} // namespace tovrin::desktop
