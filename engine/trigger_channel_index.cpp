/*
 * Groups condition positions by channel and finds a channel's group by a circular search. rebuild
 * fills the entries from the two state lists, and find falls back to findOthers when the
 * remembered entry does not match. The remembered position is mutable, so even a const lookup
 * changes the index.
 */
#include "engine/trigger_channel_index.h"

#include <algorithm>

namespace tovrin {

namespace {

// The reference lasts only until the next new entry, which may move the vector's storage; rebuild
// uses it at once.
TriggerChannelIndex::Entry& entryFor(std::vector<TriggerChannelIndex::Entry>& entries,
                                     const std::string& channel) {
    const auto found =
        std::find_if(entries.begin(), entries.end(),
                     [&](const TriggerChannelIndex::Entry& entry) { return entry.channel == channel; });
    if (found != entries.end()) {
        return *found;
    }
    entries.push_back({channel, {}, {}});
    return entries.back();
}

} // namespace

void TriggerChannelIndex::rebuild(std::span<const ConditionState> startStates,
                                  std::span<const ConditionState> endStates) {
    clear();
    for (std::size_t i = 0; i < startStates.size(); ++i) {
        entryFor(entries_, startStates[i].channel).startConditions.push_back(i);
    }
    for (std::size_t i = 0; i < endStates.size(); ++i) {
        entryFor(entries_, endStates[i].channel).endConditions.push_back(i);
    }
}

void TriggerChannelIndex::clear() {
    entries_.clear();
    lastHit_ = 0;
}

// A worker's read delivers the channels in table order, so the search goes
// on from the previous answer and usually stops at the next entry.
const TriggerChannelIndex::Entry* TriggerChannelIndex::findOthers(std::string_view channel) const {
    const std::size_t count = entries_.size();
    // With three entries and lastHit_ 2 the order is 0, 1, 2. An empty index skips the loop, so
    // there is no division by zero.
    for (std::size_t step = 1; step <= count; ++step) {
        const std::size_t i = (lastHit_ + step) % count;
        if (sameId(entries_[i].channel, channel)) {
            lastHit_ = i;
            return &entries_[i];
        }
    }
    return nullptr;
}

} // namespace tovrin
