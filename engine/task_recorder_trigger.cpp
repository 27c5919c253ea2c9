// Trigger detection, sample by sample: before a trigger the start conditions
// (alone, combined or in groups) with their holding time, history and arming;
// after it the end conditions that may cut the file short.
#include "engine/task_recorder.h"

#include <algorithm>

namespace tovrin {
namespace {

bool heldFor(double seconds, double since, double time) {
    return seconds <= time - since + kTriggerTimeSlack;
}

bool hasSamples(const ConditionState& state) {
    return state.lastSampleTime && state.firstSampleTime;
}

bool hasHistory(const ConditionState& state, double seconds, double since) {
    return state.firstSampleTime && seconds <= since - *state.firstSampleTime + kTriggerTimeSlack;
}

bool satisfiedWithSamples(const ConditionState& state) {
    return state.satisfied && hasSamples(state);
}

bool endStateHolds(const ConditionState& state) {
    return state.satisfied && state.lastSampleTime;
}

// Every change of a start state's `satisfied` or sample times goes through
// these two, which keep the count of holding start conditions up to date.
void noteHoldingChange(bool wasHolding, const ConditionState& state, std::size_t& holdingCount) {
    const bool holding = satisfiedWithSamples(state);
    if (holding != wasHolding) {
        holding ? ++holdingCount : --holdingCount;
    }
}

void updateStartCondition(ConditionState& state, const ConditionSample& sample, std::size_t& holdingCount) {
    const bool wasHolding = satisfiedWithSamples(state);
    state.satisfied = updateConditionState(state, sample);
    noteHoldingChange(wasHolding, state, holdingCount);
}

const TriggerChannelIndex::Entry kChannelWithoutConditions;

} // namespace

// The per-sample steps below are defined inline: they are used only in this
// file, and the compiler may then fold them into evaluateTrigger, which runs
// for every sample of every watched channel. The rare steps (a hold that has
// elapsed, groups) stay out of line so that the common path stays small.

bool TaskRecorder::watchesChannel(std::string_view channelId) const {
    return trigger_ && isActiveTaskState(state_) && conditionChannels_.find(channelId) != nullptr;
}

inline bool TaskRecorder::evaluatesTriggers() const {
    const bool active = state_ == TaskState::WaitingForTrigger || state_ == TaskState::Recording ||
                        state_ == TaskState::Finalizing;
    return trigger_ && !triggerStates_.empty() && active;
}

void TaskRecorder::evaluateTrigger(std::string_view channelId, bool usable, bool afterGap, double value,
                                   double time) {
    if (!evaluatesTriggers()) {
        return;
    }
    const TriggerChannelIndex::Entry* found = conditionChannels_.find(channelId);
    evaluateSample(found ? *found : kChannelWithoutConditions, ConditionSample{usable, afterGap, time, value});
}

// The task's state stays as it is while samples are evaluated (only poll and
// the start and stop calls change it), so one check serves the whole run.
void TaskRecorder::evaluateTriggerRun(std::string_view channelId, const ConditionSampleRun& samples) {
    if (!evaluatesTriggers()) {
        return;
    }
    const TriggerChannelIndex::Entry* found = conditionChannels_.find(channelId);
    const TriggerChannelIndex::Entry& on = found ? *found : kChannelWithoutConditions;
    for (std::size_t i = 0; i < samples.count; ++i) {
        evaluateSample(on, ConditionSample{samples.usable[i] != 0, samples.afterGap[i] != 0, samples.times[i],
                                           samples.values[i]});
    }
}

[[gnu::always_inline]] inline void TaskRecorder::evaluateSample(const TriggerChannelIndex::Entry& on,
                                                                const ConditionSample& sample) {
    if (triggerTime_ || state_ == TaskState::Recording) {
        evaluateEndConditions(on, sample);
        return;
    }
    if (!on.endConditions.empty()) {
        trackEndValuesBeforeTrigger(on, sample);
    }
    if (!sample.usable || sample.afterGap) {
        disarmChannel(on);
    }
    if (!sample.usable || (state_ != TaskState::WaitingForTrigger && !countsMissedTriggers())) {
        return;
    }
    if (usesSinglePath()) {
        evaluateSingleConditions(on, sample);
    } else {
        evaluateCombinedConditions(on, sample);
    }
}

inline void TaskRecorder::evaluateEndConditions(const TriggerChannelIndex::Entry& on,
                                                const ConditionSample& sample) {
    if (endStates_.empty() || endTriggerTime_) {
        return;
    }
    const bool clean = sample.usable && !sample.afterGap;
    for (const std::size_t i : on.endConditions) {
        ConditionState& state = endStates_[i];
        if (clean) {
            state.satisfied = updateConditionState(state, sample);
            continue;
        }
        state.satisfied = false;
        state.edgeLatched = false;
        state.previousValue.reset();
        state.lastSampleTime.reset();
        if (sample.usable) {
            state.previousValue = sample.value;
        }
    }
    if (on.endConditions.empty()) {
        return;
    }
    if (clean && endCombinationHolds()) {
        if (!endSince_) {
            endSince_ = sample.time;
        }
        // The end moment is where the hold ran out, not where it began.
        if (heldFor(trigger_->endHoldSeconds, *endSince_, sample.time)) {
            endTriggerTime_ = sample.time;
        }
        return;
    }
    endSince_.reset();
}

// Before a trigger the end conditions only follow the latest usable value,
// so that an edge right after the trigger is measured from it.
inline void TaskRecorder::trackEndValuesBeforeTrigger(const TriggerChannelIndex::Entry& on,
                                                      const ConditionSample& sample) {
    for (const std::size_t i : on.endConditions) {
        ConditionState& state = endStates_[i];
        state.satisfied = false;
        state.edgeLatched = false;
        if (sample.usable && !sample.afterGap) {
            state.previousValue = sample.value;
        } else {
            state.previousValue.reset();
            state.lastSampleTime.reset();
        }
    }
}

void TaskRecorder::disarmChannel(const TriggerChannelIndex::Entry& on) {
    const TriggerLogic logic = trigger_->triggerLogic;
    if (logic == TriggerLogic::all || logic == TriggerLogic::atLeastN || logic == TriggerLogic::expression) {
        comboArmed_ = false;
        comboSince_.reset();
    }
    for (const std::size_t i : on.startConditions) {
        ConditionState& state = triggerStates_[i];
        const bool wasHolding = satisfiedWithSamples(state);
        state.satisfied = false;
        noteHoldingChange(wasHolding, state, holdingStartConditions_);
        state.edgeLatched = false;
        state.armed = false;
        state.previousValue.reset();
        state.satisfiedSince.reset();
        state.firstSampleTime.reset();
    }
    if (logic != TriggerLogic::groups) {
        return;
    }
    for (GroupState& group : triggerGroups_) {
        const bool onChannel =
            std::any_of(group.members.begin(), group.members.end(), [&](std::size_t member) {
                return std::find(on.startConditions.begin(), on.startConditions.end(), member) !=
                       on.startConditions.end();
            });
        if (onChannel) {
            group.armed = false;
            group.satisfiedSince.reset();
        }
    }
}

inline bool TaskRecorder::usesSinglePath() const {
    const TriggerLogic logic = trigger_->triggerLogic;
    return logic == TriggerLogic::any || (triggerStates_.size() == 1 && logic != TriggerLogic::expression);
}

bool TaskRecorder::mayFire() const {
    return !endsAtPassed();
}

// While a file is being closed the conditions go on being watched, so that
// a trigger that can make no file is at least counted.
bool TaskRecorder::countsMissedTriggers() const {
    const bool repeatsDone = trigger_->repeatCount != 0 && finishedFiles_ + 1 >= trigger_->repeatCount;
    return state_ == TaskState::Finalizing && !stopRequested_ && !repeatsDone && !endsAtPassed();
}

void TaskRecorder::fire(double since) {
    if (state_ == TaskState::Finalizing) {
        ++missedTriggers_;
        return;
    }
    triggerTime_ = since;
    triggerDetectedAt_ = clock_->now();
}

// Each condition triggers on its own once it has held, armed, for the hold time.
inline void TaskRecorder::evaluateSingleConditions(const TriggerChannelIndex::Entry& on,
                                                   const ConditionSample& sample) {
    for (const std::size_t i : on.startConditions) {
        ConditionState& state = triggerStates_[i];
        updateStartCondition(state, sample, holdingStartConditions_);
        if (!state.satisfied) {
            state.armed = true;
            state.satisfiedSince.reset();
            continue;
        }
        if (!state.armed) {
            continue;
        }
        if (!state.satisfiedSince) {
            state.satisfiedSince = sample.time;
        }
        const double since = *state.satisfiedSince;
        if (!heldFor(trigger_->holdSeconds, since, sample.time)) {
            continue;
        }
        const bool fires = hasHistory(state, trigger_->preSeconds, since) && mayFire();
        if (fires) {
            fire(since);
        }
        state.armed = false;
        state.edgeLatched = false;
        if (fires) {
            return;
        }
    }
}

// Forced inline: the compiler judges it too large by itself, and the call
// costs a fifth of the time of a sample with logic "all".
[[gnu::always_inline]] inline void
TaskRecorder::evaluateCombinedConditions(const TriggerChannelIndex::Entry& on,
                                         const ConditionSample& sample) {
    for (const std::size_t i : on.startConditions) {
        updateStartCondition(triggerStates_[i], sample, holdingStartConditions_);
    }
    if (trigger_->triggerLogic == TriggerLogic::groups) {
        evaluateGroups(sample.time);
        return;
    }
    if (!startCombinationHolds()) {
        comboArmed_ = true;
        comboSince_.reset();
        return;
    }
    if (comboArmed_) {
        holdCombination(sample.time);
    }
}

// The armed combination holds at `time`: it fires once it has held for the
// hold time and the history rule of the logic is met.
void TaskRecorder::holdCombination(double time) {
    if (!comboSince_) {
        comboSince_ = time;
    }
    const double since = *comboSince_;
    if (!heldFor(trigger_->holdSeconds, since, time)) {
        return;
    }
    if (startHistoryReaches(since) && mayFire()) {
        fire(since);
    }
    comboArmed_ = false;
    for (ConditionState& state : triggerStates_) {
        state.edgeLatched = false;
    }
}

inline bool TaskRecorder::startCombinationHolds() const {
    switch (trigger_->triggerLogic) {
    case TriggerLogic::all:
        return holdingStartConditions_ == triggerStates_.size();
    case TriggerLogic::atLeastN:
        return holdingStartConditions_ >= trigger_->triggerMinMatchCount;
    case TriggerLogic::expression:
        return std::all_of(triggerProgram_.referencedConditions.begin(),
                           triggerProgram_.referencedConditions.end(),
                           [&](std::uint64_t i) {
                               return i < triggerStates_.size() && hasSamples(triggerStates_[i]);
                           }) &&
               evaluateCompiledExpression(triggerProgram_, triggerStates_);
    default:
        return false;
    }
}

bool TaskRecorder::startHistoryReaches(double since) const {
    const double pre = trigger_->preSeconds;
    switch (trigger_->triggerLogic) {
    case TriggerLogic::all:
        return std::all_of(triggerStates_.begin(), triggerStates_.end(),
                           [&](const ConditionState& state) { return hasHistory(state, pre, since); });
    case TriggerLogic::atLeastN:
        return static_cast<std::size_t>(std::count_if(
                   triggerStates_.begin(), triggerStates_.end(), [&](const ConditionState& state) {
                       return state.satisfied && hasHistory(state, pre, since);
                   })) >= trigger_->triggerMinMatchCount;
    case TriggerLogic::expression:
        return std::all_of(triggerProgram_.referencedConditions.begin(),
                           triggerProgram_.referencedConditions.end(), [&](std::uint64_t i) {
                               return i < triggerStates_.size() && hasHistory(triggerStates_[i], pre, since);
                           });
    default:
        return false;
    }
}

void TaskRecorder::evaluateGroups(double time) {
    for (GroupState& group : triggerGroups_) {
        const bool holds = std::all_of(group.members.begin(), group.members.end(), [&](std::size_t i) {
            return satisfiedWithSamples(triggerStates_[i]);
        });
        if (!holds) {
            group.armed = true;
            group.satisfiedSince.reset();
            continue;
        }
        if (!group.armed) {
            continue;
        }
        if (!group.satisfiedSince) {
            group.satisfiedSince = time;
        }
        const double since = *group.satisfiedSince;
        if (!heldFor(trigger_->holdSeconds, since, time)) {
            continue;
        }
        const bool fires = std::all_of(group.members.begin(), group.members.end(),
                                       [&](std::size_t i) {
                                           return hasHistory(triggerStates_[i], trigger_->preSeconds, since);
                                       }) &&
                           mayFire();
        if (fires) {
            fire(since);
        }
        group.armed = false;
        for (const std::size_t i : group.members) {
            triggerStates_[i].edgeLatched = false;
        }
        if (fires) {
            return;
        }
    }
}

bool TaskRecorder::endCombinationHolds() const {
    const auto holding = [&](std::size_t i) { return endStateHolds(endStates_[i]); };
    switch (endLogic_) {
    case TriggerLogic::any:
        return std::any_of(endStates_.begin(), endStates_.end(), endStateHolds);
    case TriggerLogic::all:
        return !endStates_.empty() && std::all_of(endStates_.begin(), endStates_.end(), endStateHolds);
    case TriggerLogic::atLeastN:
        return static_cast<std::size_t>(std::count_if(endStates_.begin(), endStates_.end(), endStateHolds)) >=
               endMinMatchCount_;
    case TriggerLogic::groups:
        return std::any_of(endGroups_.begin(), endGroups_.end(), [&](const GroupState& group) {
            return std::all_of(group.members.begin(), group.members.end(), holding);
        });
    case TriggerLogic::expression:
        return std::all_of(
                   endProgram_.referencedConditions.begin(), endProgram_.referencedConditions.end(),
                   [&](std::uint64_t i) { return i < endStates_.size() && endStates_[i].lastSampleTime; }) &&
               evaluateCompiledExpression(endProgram_, endStates_);
    default:
        return false;
    }
}

} // namespace tovrin
