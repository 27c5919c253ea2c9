// Statistics of a channel over a time window: entries wholly inside the
// window with exact statistics are merged whole; the others are read and
// their samples inside the window taken one by one.
#include "recording/replay_archive.h"
#include "recording/replay_query_support.h"
#include "recording/replay_range_accumulator.h"
#include "recording/replay_sample_walk.h"

namespace tovrin::desktop {

WindowStatistics ReplayArchive::rangeStatistics(const std::string& id, double from, double to) const {
    return emptyOnReadFailure(WindowStatistics{}, [&] {
        EntrySelection selection;
        {
            const std::lock_guard indexLock(indexMutex_);
            const ReplayChannelIndex* channel = usableChannel(id);
            if (channel == nullptr) {
                return WindowStatistics{};
            }
            const std::vector<ReplayBlockEntry>& entries = channel->entries;
            const std::size_t lo = firstEntryEndingAtOrAfter(entries, from);
            const std::size_t hi = firstEntryStartingAfter(entries, lo, to);
            selection.descriptor = &index_.descriptorOf(*channel);
            selection.firstSampleIndex = *channel->firstSampleIndex;
            selection.entries.assign(entries.begin() + static_cast<std::ptrdiff_t>(lo),
                                     entries.begin() + static_cast<std::ptrdiff_t>(hi));
        }

        RangeAccumulator accumulator;
        for (const ReplayBlockEntry& entry : selection.entries) {
            if (entry.statisticsValid && entry.first.time >= from && entry.last.time <= to) {
                accumulator.merge(entry);
                continue;
            }
            const SampleBlockPtr block = loadBlock(entry);
            bool gapMark = entry.first.gap != 0;
            walkReplayPoints(*block, *selection.descriptor, selection.firstSampleIndex, gapMark,
                             [&](const SeriesPoint& point, std::uint64_t, double) {
                                 if (point.time >= from && point.time <= to) {
                                     accumulator.add(point);
                                 }
                             });
        }
        return accumulator.statistics();
    });
}

} // namespace tovrin::desktop
