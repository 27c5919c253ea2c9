#pragma once

// The extremes of a channel's entries at several resolutions, kept as entries
// arrive: level 0 combines eight entries, each level above eight nodes of the
// one below. The extremes of any run of entries then come from a few nodes
// per level instead of from every entry, so drawing a long recording at full
// view costs what the picture holds, not what has been loaded.

#include "core/series_point.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovrin::desktop {

struct ReplayBlockEntry;

// The extremes of consecutive entries: the smallest and largest points (the
// earliest of equal ones) and whether any of the entries holds a gap.
struct EntryExtremes {
    SeriesPoint minimum;
    SeriesPoint maximum;
    bool gap = false;
};

EntryExtremes extremesOf(const ReplayBlockEntry& entry);
// `earlier` followed by `later`: ties keep the earlier point.
EntryExtremes followedBy(const EntryExtremes& earlier, const EntryExtremes& later);

class ReplayExtremesPyramid {
public:
    // Takes in the last of `entries`, which has just been appended; the
    // entries before it are those taken in already.
    void entryAppended(const std::vector<ReplayBlockEntry>& entries);

    // The extremes of entries [begin, end) of the same entries (begin < end);
    // `touched` grows by the entries and nodes looked at.
    EntryExtremes over(const std::vector<ReplayBlockEntry>& entries, std::size_t begin, std::size_t end,
                       std::uint64_t& touched) const;

private:
    static constexpr std::size_t kFanOut = 8;
    std::vector<std::vector<EntryExtremes>> levels_;
};

} // namespace tovrin::desktop
