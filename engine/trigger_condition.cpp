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
    state.group = condition.group < 2 ? 1 : condition.group;
    return state;
}

namespace {

// The edge rule for both directions: `crossed` is the crossing from the
// previous value, `beyond` whether the value lies past the threshold.
bool edgeHolds(ConditionState& state, bool crossed, bool beyond) {
    if (crossed) {
        state.edgeLatched = true;
        return true;
    }
    if (beyond) {
        return state.edgeLatched;
    }
    state.edgeLatched = false;
    return false;
}

} // namespace

bool updateConditionState(ConditionState& state, const ConditionSample& sample) {
    if (!sample.usable || sample.afterGap) {
        state.satisfied = false;
        state.edgeLatched = false;
        state.armed = false;
        state.previousValue.reset();
        state.satisfiedSince.reset();
        state.firstSampleTime.reset();
    }
    if (!sample.usable) {
        return false;
    }
    state.lastSampleTime = sample.time;
    if (!state.firstSampleTime) {
        state.firstSampleTime = sample.time;
    }
    const double v = sample.value;
    const double t = state.threshold;
    const double u = state.upperThreshold;
    const std::optional<double> p = state.previousValue;
    bool holds = false;
    switch (state.condition) {
    case TriggerConditionKind::equal:
        holds = v == t;
        break;
    case TriggerConditionKind::greater:
        holds = v > t;
        break;
    case TriggerConditionKind::less:
        holds = v < t;
        break;
    case TriggerConditionKind::between:
        holds = t <= v && v <= u;
        break;
    case TriggerConditionKind::outside:
        holds = v < t || v > u;
        break;
    case TriggerConditionKind::risingEdge:
        holds = edgeHolds(state, p && *p <= t && t<v, v> t);
        break;
    case TriggerConditionKind::fallingEdge:
        holds = edgeHolds(state, p && *p >= t && t > v, v < t);
        break;
    }
    state.previousValue = v;
    return holds;
}

} // namespace tovrin
