// Statistics of a channel over a time window: entries wholly inside the
// window with exact statistics are merged whole; of the others the points
// inside the window are taken, whole runs of them at a time.
#include "recording/replay_archive.h"
#include "recording/replay_query_support.h"
#include "recording/replay_point_runs.h"
#include "recording/replay_range_accumulator.h"

#include <algorithm>

namespace tovrin::desktop {

WindowStatistics ReplayArchive::rangeStatistics(const std::string& id, double from, double to) const {
    return emptyOnReadFailure(WindowStatistics{}, [&] {
        // Entries whole inside the window with exact statistics are merged
        // under the lock, which costs less than copying them; only the others
        // are copied, to be read without it.
        RangeAccumulator accumulator;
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
            for (std::size_t k = lo; k < hi; ++k) {
                const ReplayBlockEntry& entry = entries[k];
                if (entry.statisticsValid && entry.first.time >= from && entry.last.time <= to) {
                    accumulator.merge(entry);
                } else {
                    selection.entries.push_back(entry);
                }
            }
            entriesTouched_.fetch_add(hi - lo, std::memory_order_relaxed);
        }

        for (const ReplayBlockEntry& entry : selection.entries) {
            const std::shared_ptr<const EntryPoints> walked =
                entryPoints(entry, *selection.descriptor, selection.firstSampleIndex);
            if (walked->ordered) {
                const auto first = std::partition_point(walked->points.begin(), walked->points.end(),
                                                        [from](const SeriesPoint& point) { return point.time < from; });
                accumulator.merge(accumulateWindow(walked->points, walked->runs,
                                                   static_cast<std::size_t>(first - walked->points.begin()), to));
                continue;
            }
            for (const SeriesPoint& point : walked->points) {
                if (point.time >= from && point.time <= to) {
                    accumulator.add(point);
                }
            }
        }
        return accumulator.statistics();
    });
}

} // namespace tovrin::desktop
