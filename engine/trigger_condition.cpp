/*
 * Checks a condition's thresholds and turns it into the state that updateConditionState then
 * advances sample by sample.
 */
#include "engine/trigger_condition.h"

#include <cmath>

namespace tovrin {

bool isRangeCondition(TriggerConditionKind kind) {
    return kind == TriggerConditionKind::between || kind == TriggerConditionKind::outside;
}

bool isValidTriggerCondition(const TriggerCondition& condition) {
    if (!std::isfinite(condition.threshold)) {
        return false;
    }
    // The upper threshold is ignored for the other kinds, so even NaN there is accepted.
    if (!isRangeCondition(condition.condition)) {
        return true;
    }
    return std::isfinite(condition.upperThreshold) && condition.threshold <= condition.upperThreshold;
}

ConditionState makeConditionState(const TriggerCondition& condition) {
    ConditionState state;
    state.channel = condition.channel;
    state.condition = condition.condition;
    state.threshold = condition.threshold;
    state.upperThreshold = condition.upperThreshold;
    // Groups 0 and 1 both become 1 while 5 stays 5; groupsFor relies on this to merge them.
    state.group = condition.group < 2 ? 1 : condition.group;
    return state;
}

} // namespace tovrin
