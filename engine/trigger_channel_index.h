#pragma once

// Which conditions of a trigger task look at which channel. The engine hands
// the recorder every sample of a watched channel, so the lookup must not
// compare the sample's channel with every condition each time.

#include "engine/trigger_condition.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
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
    // samples of one block arrive together, so the previous answer is tried
    // first. Called for every sample of a watched channel, hence inline.
    const Entry* find(std::string_view channel) const {
        if (lastHit_ < entries_.size() && sameId(entries_[lastHit_].channel, channel)) {
            return &entries_[lastHit_];
        }
        return findOthers(channel);
    }

    // Every channel some condition uses, once each.
    const std::vector<Entry>& entries() const { return entries_; }

private:
    // Channel ids are short: compared a word at a time, the last word
    // overlapping the one before, without a library call.
    static bool sameId(std::string_view a, std::string_view b) {
        const std::size_t n = a.size();
        if (n != b.size()) {
            return false;
        }
        if (n < 8) {
            for (std::size_t i = 0; i < n; ++i) {
                if (a[i] != b[i]) {
                    return false;
                }
            }
            return true;
        }
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (word(a, i) != word(b, i)) {
                return false;
            }
        }
        return word(a, n - 8) == word(b, n - 8);
    }
    static std::uint64_t word(std::string_view text, std::size_t at) {
        std::uint64_t value = 0;
        std::memcpy(&value, text.data() + at, sizeof value);
        return value;
    }
    const Entry* findOthers(std::string_view channel) const;

    std::vector<Entry> entries_;
    mutable std::size_t lastHit_ = 0;
};

} // namespace tovrin
