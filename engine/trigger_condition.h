#pragma once

// One condition about the samples of a channel, as acquisition tasks use it
// to start and end their recordings, and the little state a condition keeps
// from one sample to the next.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tovrin {

// The values are stored in task definitions and metadata; never renumber.
enum class TriggerConditionKind : std::int32_t {
    equal = 0,       // v == t, exact
    greater = 1,     // v > t
    less = 2,        // v < t
    between = 3,     // t <= v <= u
    outside = 4,     // v < t or v > u
    risingEdge = 5,  // from a crossing p <= t < v, while v > t
    fallingEdge = 6, // from a crossing p >= t > v, while v < t
};

// How the conditions of a list are combined.
enum class TriggerLogic : std::int32_t {
    any = 0,
    all = 1,
    atLeastN = 2,
    groups = 3,
    expression = 4,
};

struct TriggerCondition {
    std::string channel;
    TriggerConditionKind condition = TriggerConditionKind::greater;
    double threshold = 0.0;
    double upperThreshold = 0.0; // only the range kinds use it
    std::uint32_t group = 1;     // 0 and 1 are the same group
};

// What a recorder keeps per condition, in the order of the condition list.
struct ConditionState {
    std::string channel;
    TriggerConditionKind condition = TriggerConditionKind::greater;
    double threshold = 0.0;
    double upperThreshold = 0.0;
    std::uint32_t group = 1; // 1 when the condition's group is below 2
    bool satisfied = false;
    bool armed = true;
    bool edgeLatched = false; // an edge seen, held until the value falls back
    std::optional<double> previousValue;
    std::optional<double> lastSampleTime; // survives the reset of a gap
    std::optional<double> firstSampleTime;
    std::optional<double> satisfiedSince;
};

// One sample as the engine hands it to a condition.
struct ConditionSample {
    bool usable = false;   // finite, not over range, not from a block flagged invalid or over range
    bool afterGap = false; // follows a discontinuity of its channel
    double time = 0.0;     // seconds on the acquisition time base
    double value = 0.0;    // engineering value
};

// The samples of one block of a condition channel, in the order the worker
// produces them: per sample the fields of a ConditionSample.
struct ConditionSampleRun {
    const std::uint8_t* usable = nullptr;
    const std::uint8_t* afterGap = nullptr;
    const double* times = nullptr;
    const double* values = nullptr;
    std::size_t count = 0;
};

// The kinds that use the upper threshold.
bool isRangeCondition(TriggerConditionKind kind);

// Finite bounds, ordered for a range kind (equal bounds allowed). The channel
// is not looked at.
bool isValidTriggerCondition(const TriggerCondition& condition);

// A fresh state for the condition: armed, nothing seen yet.
ConditionState makeConditionState(const TriggerCondition& condition);

// Feeds one sample to the state and answers whether the condition holds for
// it. An unusable sample or one after a gap resets the state first, so an
// edge needs a new crossing and a value already beyond the threshold on the
// first sample does not count as one. Inline: it runs for every sample of
// every watched channel.
inline bool updateConditionState(ConditionState& state, const ConditionSample& sample);

namespace detail {

// The edge rule for both directions: `crossed` is the crossing from the
// previous value, `beyond` whether the value lies past the threshold.
inline bool edgeHolds(ConditionState& state, bool crossed, bool beyond) {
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

} // namespace detail

inline bool updateConditionState(ConditionState& state, const ConditionSample& sample) {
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
        holds = detail::edgeHolds(state, p && *p <= t && t<v, v> t);
        break;
    case TriggerConditionKind::fallingEdge:
        holds = detail::edgeHolds(state, p && *p >= t && t > v, v < t);
        break;
    }
    state.previousValue = v;
    return holds;
}

} // namespace tovrin
