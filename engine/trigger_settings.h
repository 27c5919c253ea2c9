#pragma once

// What a triggered acquisition task is told when it starts: its start and
// end conditions, how they combine, and the times around each trigger.

#include "core/steady_clock.h"
#include "engine/trigger_condition.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// The simple end rule of a trigger task, used when it has no end conditions.
enum class EndCondition : std::int32_t {
    none = 0,
    less = 1,    // the trigger channel falls below the end threshold
    greater = 2, // the trigger channel rises above it
    custom = 3,  // the end conditions decide
};

struct TriggerSettings {
    std::string triggerChannel; // empty: the first condition's channel
    TriggerConditionKind condition = TriggerConditionKind::greater;
    double threshold = 0.0;
    double upperThreshold = 0.0;
    double holdSeconds = 0.0;
    double preSeconds = 0.0;
    std::optional<double> postSeconds; // absent: open until an end condition, endsAt or the user
    std::uint64_t repeatCount = 1;     // 0: no limit
    std::optional<SteadyClock::TimePoint> endsAt;
    EndCondition endCondition = EndCondition::none;
    double endThreshold = 0.0;
    std::vector<TriggerCondition> triggerConditions; // empty: the primary condition alone
    TriggerLogic triggerLogic = TriggerLogic::any;
    std::uint32_t triggerMinMatchCount = 1;
    std::string triggerExpression;
    std::vector<TriggerCondition> endConditions; // non-empty: replace endCondition
    TriggerLogic endLogic = TriggerLogic::any;
    std::uint32_t endMinMatchCount = 1;
    std::string endExpression;
    double endHoldSeconds = 0.0;
    double endPostSeconds = 0.0;
};

// One group of a condition list for the "groups" logic.
struct GroupState {
    std::uint32_t group = 1;
    std::vector<std::size_t> members; // condition indices, in list order
    bool armed = true;
    std::optional<double> satisfiedSince;
};

} // namespace tovrin
