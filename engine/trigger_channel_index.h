#pragma once

// Which conditions of a trigger task look at which channel. The engine hands
// the recorder every sample of a watched channel, so the lookup must not
// compare the sample's channel with every condition each time.

#include "engine/trigger_condition.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

class TriggerChannelIndex {
public:
    struct Entry {
        std::string channel;
        std::vector<std::size_t> startConditions; // indices into the start list, in list order
        std::vector<std::size_t> endConditions;   // indices into the end list, in list order
    };

    void rebuild(std::span<const ConditionState> startStates, std::span<const ConditionState> endStates);
    void clear();

    // The conditions on the channel; null when no condition uses it. The
    // samples of one block arrive together, so the previous answer is tried first.
    const Entry* find(std::string_view channel) const;

    // Every channel some condition uses, once each.
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    mutable std::size_t lastHit_ = 0;
};

} // namespace tovrin
