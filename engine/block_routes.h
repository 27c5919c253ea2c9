#pragma once

// Where the blocks of each channel go on the worker: the channel's position in
// the table and its live state. The blocks of an iteration come in much the
// same order every time (the source's channels, then the calculated ones), so
// the n-th block of an iteration is first compared with the channel the n-th
// block of an earlier iteration had; only a different channel, a changed table
// layout or a removed live state costs the hashed lookups.

#include "core/channel_table.h"
#include "engine/live_state_map.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrin {

class BlockRoutes {
public:
    struct Route {
        std::string channelId;
        std::size_t position = 0;         // in the table
        ChannelLiveState* live = nullptr; // set by the caller once it accepts the block
    };

    // The route of the channel of an iteration's `order`-th block (counted
    // from 0), or null when the table has no such channel. The route stays
    // valid until the next call.
    Route* find(const std::string& channelId, std::size_t order, const ChannelTable& table,
                const LiveStateMap& states) {
        if (table.layout() != layout_ || states.removals() != removals_) {
            routes_.clear(); // positions or live states found before may be gone
            layout_ = table.layout();
            removals_ = states.removals();
        }
        // A route whose block was not accepted has no live state and is looked up again.
        if (order < routes_.size() && routes_[order].live && routes_[order].channelId == channelId) {
            return &routes_[order];
        }
        return lookUp(channelId, order, table);
    }

private:
    Route* lookUp(const std::string& channelId, std::size_t order, const ChannelTable& table) {
        const std::optional<std::size_t> position = table.positionOf(channelId);
        if (!position) {
            return nullptr;
        }
        if (order >= routes_.size()) {
            routes_.resize(order + 1);
        }
        Route& route = routes_[order];
        route.channelId = channelId;
        route.position = *position;
        route.live = nullptr;
        return &route;
    }

    std::vector<Route> routes_; // by order in the iteration
    std::uint64_t layout_ = 0;
    std::uint64_t removals_ = 0;
};

} // namespace tovrin
