// The reasons a task cannot start, in the order they are reported, and the
// check of a stored task that is not shown.

#include "desktop/panels/acquisition_task_panel_problems.h"

#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/acquisition_task_panel.h"
#include "engine/trigger_expression.h"

#include <QString>

#include <algorithm>

namespace tovrin::desktop {

// The order of the checks decides which reason is shown, since the first match returns. A task
// without a folder and without a trigger channel reports the folder; the trigger channel is named
// only once a folder is set.
QString taskStartProblem(bool settingsPending, bool canStartTask, const TaskStartFacts& facts) {
    if (settingsPending) {
        return desktop::tr("请先应用或放弃待生效的通道配置");
    }
    if (!canStartTask) {
        return desktop::tr("请先停止采集");
    }
    if (!facts.channelsChosen) {
        return desktop::tr("请勾选至少一个记录通道");
    }
    if (!facts.folderChosen) {
        return desktop::tr("请选择保存目录");
    }
    if (!facts.triggerChannelsChosen) {
        return desktop::tr("请选择触发通道");
    }
    if (!facts.endChannelsChosen) {
        return desktop::tr("请选择结束条件通道");
    }
    if (!facts.triggerExpressionValid) {
        return desktop::tr("请修正触发逻辑表达式");
    }
    if (!facts.endExpressionValid) {
        return desktop::tr("请修正结束逻辑表达式");
    }
    return {};
}

bool customLogicValid(TriggerLogic logic, const std::string& expression, std::size_t count) {
    // With fewer than two conditions there is nothing to combine, so the text is not looked at: a
    // count of 1 passes even with an unfinished expression. An empty condition list is therefore
    // reported as a missing channel, not as a bad expression.
    if (logic != TriggerLogic::expression || count < 2) {
        return true;
    }
    const QString trimmed = QString::fromStdString(expression).trimmed();
    return validateTriggerExpression(trimmed.toStdString(), count).valid;
}

bool AcquisitionTaskPanel::conditionsUsePhysicalChannels(const std::vector<TriggerCondition>& conditions) const {
    const std::vector<ChannelDescriptor>& channels = controller_->visibleChannels();
    // all_of is true for an empty list, so callers test for emptiness themselves. A condition
    // fails when its channel is calculated, and also when its id is not among the visible
    // channels.
    return std::all_of(conditions.begin(), conditions.end(), [&channels](const TriggerCondition& condition) {
        const auto found = std::find_if(channels.begin(), channels.end(), [&condition](const ChannelDescriptor& c) {
            return c.id == condition.channel;
        });
        return found != channels.end() && !found->calculated;
    });
}

QString AcquisitionTaskPanel::taskEntryProblem(const AcquisitionTaskEntry& entry) const {
    // A running task gives the same empty text as one that can start, so the result alone does not
    // tell the two apart.
    if (isTaskRunning(entry.taskId)) {
        return {};
    }
    const bool canStart = controller_->canStartTask();
    if (settingsPending_ || !canStart) {
        // Default facts have channelsChosen and folderChosen false. That does no harm here because
        // one of the first two checks in taskStartProblem is sure to return before the facts are
        // read; moving those checks down would report missing channels instead.
        return taskStartProblem(settingsPending_, canStart, {});
    }
    const AcquisitionTaskDefinition definition = taskDefinitionFromEntry(entry);
    TaskStartFacts facts;
    facts.channelsChosen = !definition.channels.empty();
    facts.folderChosen = !definition.outputDirectory.isEmpty();
    // In the other modes the four trigger and end flags keep their default of true, so conditions
    // left in a stored entry do not block, say, a periodic task.
    if (definition.mode == AcquisitionTaskMode::trigger) {
        // The end list and its expression count only under this end condition. With any other code
        // both end flags come out true, whatever the list holds.
        const bool customEnd = definition.endCondition == static_cast<std::int32_t>(TaskEndCondition::conditions);
        facts.triggerChannelsChosen =
            !definition.triggerConditions.empty() && conditionsUsePhysicalChannels(definition.triggerConditions);
        facts.endChannelsChosen =
            !customEnd || (!definition.endConditions.empty() && conditionsUsePhysicalChannels(definition.endConditions));
        facts.triggerExpressionValid = customLogicValid(definition.triggerLogic, definition.triggerExpression,
                                                        definition.triggerConditions.size());
        facts.endExpressionValid =
            !customEnd ||
            customLogicValid(definition.endLogic, definition.endExpression, definition.endConditions.size());
    }
    return taskStartProblem(settingsPending_, canStart, facts);
}

} // namespace tovrin::desktop
