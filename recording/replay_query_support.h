#pragma once

// What the replay queries share: the search of a channel's entries by time
// (entries follow each other in time and are searched by their first and last
// finite points) and the rule that a block read failure gives the empty result.

#include "recording/replay_index.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace tovrin::desktop {

// The first entry whose last point lies at or after t.
inline std::size_t firstEntryEndingAtOrAfter(const std::vector<ReplayBlockEntry>& entries, double t) {
    const auto found = std::partition_point(
        entries.begin(), entries.end(), [t](const ReplayBlockEntry& entry) { return entry.last.time < t; });
    return static_cast<std::size_t>(found - entries.begin());
}

// The first entry at or after `start` whose first point lies after t.
inline std::size_t firstEntryStartingAfter(const std::vector<ReplayBlockEntry>& entries, std::size_t start,
                                           double t) {
    const auto found =
        std::partition_point(entries.begin() + static_cast<std::ptrdiff_t>(start), entries.end(),
                             [t](const ReplayBlockEntry& entry) { return !(entry.first.time > t); });
    return static_cast<std::size_t>(found - entries.begin());
}

// Runs a query; a block that cannot be read back, derived again or timed (a
// damaged or changed file, an impossible rate) gives `empty` instead.
template <typename Result, typename Query> Result emptyOnReadFailure(Result empty, Query&& query) {
    try {
        return query();
    } catch (const std::runtime_error&) {
        return empty;
    } catch (const std::invalid_argument&) {
        return empty;
    }
}

} // namespace tovrin::desktop
