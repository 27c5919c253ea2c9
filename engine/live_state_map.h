#pragma once

// The engine's live states by channel id. A state stays where it is until it
// is removed (inserting others moves no state), and removals() changes with
// every removal, so that per-block code may keep the address of a state it
// found as long as that number is the same.

#include "engine/channel_live_state.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace tovrin {

class LiveStateMap {
    using Map = std::unordered_map<std::string, ChannelLiveState>;

public:
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;

    iterator begin() { return states_.begin(); }
    iterator end() { return states_.end(); }
    const_iterator begin() const { return states_.begin(); }
    const_iterator end() const { return states_.end(); }

    iterator find(const std::string& id) { return states_.find(id); }
    const_iterator find(const std::string& id) const { return states_.find(id); }
    std::size_t count(const std::string& id) const { return states_.count(id); }
    // The channel's state, made empty when it has none.
    ChannelLiveState& operator[](const std::string& id) { return states_[id]; }

    void clear() {
        states_.clear();
        ++removals_;
    }
    std::size_t erase(const std::string& id) {
        ++removals_;
        return states_.erase(id);
    }
    iterator erase(iterator position) {
        ++removals_;
        return states_.erase(position);
    }

    std::uint64_t removals() const { return removals_; }

private:
    Map states_;
    std::uint64_t removals_ = 0;
};

} // namespace tovrin
