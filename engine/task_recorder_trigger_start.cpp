// Starting a trigger task: its settings checked in a fixed order, so that
// the first fault found is always the one reported, then the task armed.
#include "engine/pre_trigger_budget.h"
#include "engine/task_recorder.h"
#include "engine/task_recorder_messages.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>

namespace tovrin {
namespace {

// An empty list passes, which startTriggered relies on for a task without end conditions. The
// channel is looked up here because isValidTriggerCondition tests only the thresholds.
bool allConditionsValid(const std::vector<TriggerCondition>& conditions, const ChannelTable& table) {
    return std::all_of(conditions.begin(), conditions.end(), [&](const TriggerCondition& condition) {
        return table.contains(condition.channel) && isValidTriggerCondition(condition);
    });
}

bool finiteNotNegative(double seconds) {
    return std::isfinite(seconds) && seconds >= 0.0;
}

// Zero is allowed for the hold, pre and end times; postSeconds may be absent but must be above
// zero when given. The end threshold is tested only for less and greater, so an unused value there
// refuses nothing. The sum is tested as well because two finite doubles can add up to infinity.
bool timesValid(const TriggerSettings& trigger) {
    const bool endThresholdUsed =
        trigger.endCondition == EndCondition::less || trigger.endCondition == EndCondition::greater;
    return finiteNotNegative(trigger.holdSeconds) && finiteNotNegative(trigger.preSeconds) &&
           finiteNotNegative(trigger.endHoldSeconds) && finiteNotNegative(trigger.endPostSeconds) &&
           (!trigger.postSeconds || (std::isfinite(*trigger.postSeconds) && *trigger.postSeconds > 0.0)) &&
           (!endThresholdUsed || std::isfinite(trigger.endThreshold)) &&
           std::isfinite(trigger.holdSeconds + trigger.preSeconds);
}

// The refusal names the longest pre-trigger time these channels allow with
// the hold time asked for, in tenths of a second rounded down so that the
// figure shown is accepted.
std::string preTriggerRefusal(double longestPreSeconds) {
    // 12.37 s gives floor(123.7) = 123 and so the text "12.3".
    const double tenths = std::floor(longestPreSeconds * 10.0);
    // Less than a tenth is left, or a negative time when the hold alone exceeds the buffer. The
    // negated comparison sends NaN here too.
    if (!(tenths >= 1.0)) {
        return task_messages::kPreTriggerBufferTooSmall;
    }
    std::array<char, 32> figure{};
    const auto written =
        std::to_chars(figure.data(), figure.data() + figure.size(), tenths / 10.0, std::chars_format::fixed, 1);
    std::string text = task_messages::kPreTriggerLongest;
    // The message must contain "%1": without it find returns npos and replace throws
    // std::out_of_range. to_chars writes no terminator, so the string ends at written.ptr.
    text.replace(text.find("%1"), 2, std::string(figure.data(), written.ptr));
    return text;
}

// With three conditions 1 to 3 pass; 0 would demand no match and 4 could never be reached.
bool minimumInRange(std::uint32_t minimum, std::size_t conditionCount) {
    return minimum >= 1 && minimum <= conditionCount;
}

// State i stands for condition i; the groups and the channel index store these positions, so the
// order must be kept.
std::vector<ConditionState> statesFor(const std::vector<TriggerCondition>& conditions) {
    std::vector<ConditionState> states;
    states.reserve(conditions.size());
    for (const TriggerCondition& condition : conditions) {
        states.push_back(makeConditionState(condition));
    }
    return states;
}

// One group per distinct group number, ascending; groups 0 and 1 are one.
std::vector<GroupState> groupsFor(const std::vector<ConditionState>& states) {
    // The map sorts the groups, and makeConditionState has already turned 0 into 1: conditions
    // with groups 3, 1, 0 give group 1 with indices 1 and 2, then group 3 with index 0.
    std::map<std::uint32_t, std::vector<std::size_t>> members;
    for (std::size_t i = 0; i < states.size(); ++i) {
        members[states[i].group].push_back(i);
    }
    std::vector<GroupState> groups;
    for (auto& [group, indices] : members) {
        groups.push_back(GroupState{group, std::move(indices), true, std::nullopt});
    }
    return groups;
}

} // namespace

// Up to prepareTask only arguments and locals are touched, so a refusal there leaves the
// recorder's members as they were. Refusals are thrown as std::invalid_argument with the text to
// show.
void TaskRecorder::startTriggered(TaskRecordingSettings settings, TriggerSettings trigger,
                                  const ChannelTable& channelTable) {
    std::vector<TriggerCondition> startList = trigger.triggerConditions;
    // The single-condition fields count only when no list is given; from here on both forms are
    // one list that is never empty.
    if (startList.empty()) {
        startList.push_back(
            {trigger.triggerChannel, trigger.condition, trigger.threshold, trigger.upperThreshold, 1});
    }
    const std::string triggerChannel =
        trigger.triggerChannel.empty() ? startList.front().channel : trigger.triggerChannel;
    const bool startListValid =
        channelTable.contains(triggerChannel) && allConditionsValid(startList, channelTable);

    // A given list takes precedence over endCondition, which is read only when the list is empty.
    std::vector<TriggerCondition> endList = trigger.endConditions;
    TriggerLogic endLogic = trigger.endLogic;
    if (endList.empty()) {
        switch (trigger.endCondition) {
        case EndCondition::less:
        case EndCondition::greater: {
            const auto kind = trigger.endCondition == EndCondition::less ? TriggerConditionKind::less
                                                                         : TriggerConditionKind::greater;
            endList.push_back({triggerChannel, kind, trigger.endThreshold, 0.0, 1});
            // The given logic does not apply to this single condition; a count or expression meant
            // for a list would otherwise be checked against it.
            endLogic = TriggerLogic::any;
            break;
        }
        // Custom promises a list of end conditions, and there is none.
        case EndCondition::custom:
            throw std::invalid_argument(task_messages::kInvalidTrigger);
        default:
            break;
        }
    }
    if (!allConditionsValid(endList, channelTable) || !startListValid || !timesValid(trigger)) {
        throw std::invalid_argument(task_messages::kInvalidTrigger);
    }

    CompiledExpression startProgram;
    // Checked against the completed list, so the single-condition form accepts only a minimum of
    // 1.
    if (trigger.triggerLogic == TriggerLogic::atLeastN &&
        !minimumInRange(trigger.triggerMinMatchCount, startList.size())) {
        throw std::invalid_argument(task_messages::kInvalidTrigger);
    }
    if (trigger.triggerLogic == TriggerLogic::expression) {
        const TriggerExpressionValidation verdict =
            compileExpression(trigger.triggerExpression, startList.size(), startProgram);
        if (!verdict.valid) {
            throw std::invalid_argument(verdict.message);
        }
    }
    CompiledExpression endProgram;
    // Without end conditions the end logic has no effect, so an empty expression or a zero minimum
    // is no fault then.
    if (!endList.empty()) {
        if (endLogic == TriggerLogic::expression) {
            const TriggerExpressionValidation verdict =
                compileExpression(trigger.endExpression, endList.size(), endProgram);
            if (!verdict.valid) {
                throw std::invalid_argument(verdict.message);
            }
        }
        if (endLogic == TriggerLogic::atLeastN && !minimumInRange(trigger.endMinMatchCount, endList.size())) {
            throw std::invalid_argument(task_messages::kInvalidEndConditions);
        }
    }

    // Must precede the budget check, which picks the recorded channels by channels_.
    prepareTask(std::move(settings), channelTable);

    // Every recorded channel (companions included) keeps pre + hold seconds
    // while the task waits.
    std::vector<const ChannelDescriptor*> recorded;
    for (const ChannelDescriptor& channel : channelTable) {
        if (channels_.count(channel.id) != 0) {
            recorded.push_back(&channel);
        }
    }
    const double kept = trigger.preSeconds + trigger.holdSeconds;
    // A cost exactly equal to the budget is accepted.
    if (preTriggerBufferCost(recorded, channelTable, kept) > static_cast<double>(kPreTriggerBudgetBytes)) {
        // The buffer holds both times, so the hold is taken off: 10 s of room with a 2.5 s hold
        // leaves 7.5 s to offer.
        const std::string refusal =
            preTriggerRefusal(longestBufferedSeconds(recorded, channelTable) - trigger.holdSeconds);
        // The task is already prepared at this point, so the refusal is recorded through fail as
        // well as thrown.
        fail(refusal);
        currentFile_.clear();
        throw std::invalid_argument(refusal);
    }

    // Read before the move, so that nothing is taken from a moved-from trigger.
    const std::uint32_t endMinimum = trigger.endMinMatchCount;
    trigger_ = std::move(trigger);
    triggerProgram_ = std::move(startProgram);
    endProgram_ = std::move(endProgram);
    triggerStates_ = statesFor(startList);
    triggerGroups_ = groupsFor(triggerStates_);
    endLogic_ = endLogic;
    endMinMatchCount_ = endMinimum;
    endStates_ = statesFor(endList);
    endGroups_ = groupsFor(endStates_);
    // try_emplace keeps an existing entry, so several end conditions on one channel share it.
    for (const ConditionState& end : endStates_) {
        endChannelTimes_.try_emplace(end.channel);
    }
    // The index stores positions in both state lists, so it is rebuilt after they are filled and
    // again whenever they change.
    conditionChannels_.rebuild(triggerStates_, endStates_);
    holdingStartConditions_ = 0;
    // Set last, when programs, states, groups and index all belong to the new trigger.
    state_ = TaskState::WaitingForTrigger;
}

} // namespace tovrin
