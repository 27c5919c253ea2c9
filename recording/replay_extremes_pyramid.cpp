#include "recording/replay_extremes_pyramid.h"

#include "recording/replay_index.h"

#include <optional>

namespace tovrin::desktop {

EntryExtremes extremesOf(const ReplayBlockEntry& entry) {
    return EntryExtremes{entry.minimum, entry.maximum, entry.hasGap};
}

EntryExtremes followedBy(const EntryExtremes& earlier, const EntryExtremes& later) {
    EntryExtremes both = earlier;
    if (later.minimum.value < earlier.minimum.value) {
        both.minimum = later.minimum;
    }
    if (later.maximum.value > earlier.maximum.value) {
        both.maximum = later.maximum;
    }
    both.gap = earlier.gap || later.gap;
    return both;
}

void ReplayExtremesPyramid::entryAppended(const std::vector<ReplayBlockEntry>& entries) {
    const EntryExtremes added = extremesOf(entries.back());
    // Units of the level below the one being updated: entries, then nodes.
    std::size_t below = entries.size();
    for (std::size_t level = 0; below > kFanOut; ++level) {
        if (level == levels_.size()) {
            // The level below has just outgrown one node: build this one over all of it.
            std::vector<EntryExtremes> nodes;
            for (std::size_t unit = 0; unit < below; ++unit) {
                const EntryExtremes part = level == 0 ? extremesOf(entries[unit]) : levels_[level - 1][unit];
                if (unit % kFanOut == 0) {
                    nodes.push_back(part);
                } else {
                    nodes.back() = followedBy(nodes.back(), part);
                }
            }
            levels_.push_back(std::move(nodes));
        } else {
            std::vector<EntryExtremes>& nodes = levels_[level];
            const std::size_t node = (below - 1) / kFanOut;
            if (node == nodes.size()) {
                nodes.push_back(added);
            } else {
                nodes[node] = followedBy(nodes[node], added);
            }
        }
        below = levels_[level].size();
    }
}

EntryExtremes ReplayExtremesPyramid::over(const std::vector<ReplayBlockEntry>& entries, std::size_t begin,
                                          std::size_t end, std::uint64_t& touched) const {
    // Whole nodes where the run covers them, single units at its ragged ends;
    // the two ends are kept apart so that ties still go to the earliest point.
    std::optional<EntryExtremes> front;
    std::optional<EntryExtremes> back;
    const auto unit = [&](std::size_t level, std::size_t index) {
        ++touched;
        return level == 0 ? extremesOf(entries[index]) : levels_[level - 1][index];
    };
    const auto takeFront = [&front](const EntryExtremes& part) { front = front ? followedBy(*front, part) : part; };
    const auto takeBack = [&back](const EntryExtremes& part) { back = back ? followedBy(part, *back) : part; };
    std::size_t low = begin;
    std::size_t high = end;
    // Level 0 holds the entries; level k + 1 the nodes of levels_[k].
    for (std::size_t level = 0; low < high; ++level) {
        const bool nodesAbove = level < levels_.size();
        if (!nodesAbove) {
            for (; low < high; ++low) {
                takeFront(unit(level, low));
            }
            break;
        }
        for (; low < high && low % kFanOut != 0; ++low) {
            takeFront(unit(level, low));
        }
        for (; low < high && high % kFanOut != 0; --high) {
            takeBack(unit(level, high - 1));
        }
        low /= kFanOut;
        high /= kFanOut;
    }
    if (!front) {
        return *back;
    }
    return back ? followedBy(*front, *back) : *front;
}

} // namespace tovrin::desktop
