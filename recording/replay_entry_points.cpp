// The points of entries that statistics queries cut through, kept for the
// queries that follow: a window that moves a little at a time (a playing
// cursor's) cuts the same entries again and takes their runs whole.
#include "recording/replay_archive.h"
#include "recording/replay_point_runs.h"
#include "recording/replay_sample_walk.h"

#include <algorithm>

namespace tovrin::desktop {

std::shared_ptr<const ReplayArchive::EntryPoints> ReplayArchive::entryPoints(const ReplayBlockEntry& entry,
                                                                             const ChannelDescriptor& descriptor,
                                                                             std::uint64_t firstSampleIndex) const {
    const EntryPointsKey key{&descriptor, entry.blockLocation.frameOffset, entry.blockLocation.recordOffset,
                             entry.derived};
    {
        const std::lock_guard lock(entryPointsMutex_);
        const auto found = std::find_if(entryPoints_.begin(), entryPoints_.end(),
                                        [&key](const auto& kept) { return kept.first == key; });
        if (found != entryPoints_.end()) {
            std::rotate(found, found + 1, entryPoints_.end());
            return entryPoints_.back().second;
        }
    }
    auto walked = std::make_shared<EntryPoints>();
    const SampleBlockPtr block = loadBlock(entry);
    appendReplayPoints(*block, descriptor, firstSampleIndex, entry.first.gap != 0, walked->points);
    walked->ordered = std::is_sorted(walked->points.begin(), walked->points.end(),
                                     [](const SeriesPoint& a, const SeriesPoint& b) { return a.time < b.time; });
    walked->runs = statisticsRuns(walked->points);

    const std::lock_guard lock(entryPointsMutex_);
    if (entryPoints_.size() >= kEntryPointsKept) {
        entryPoints_.erase(entryPoints_.begin());
    }
    entryPoints_.emplace_back(key, walked);
    return walked;
}

} // namespace tovrin::desktop
