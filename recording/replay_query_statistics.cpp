// Statistics of a channel over a time window: entries wholly inside the
// window with exact statistics are merged whole; of the others the points
// inside the window are taken, whole runs of them at a time. A block read
// for an entry without exact statistics gives them, and the entry keeps
// them: a playing cursor's window, which moves a little at a time, reads
// only the blocks it newly reaches.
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

        std::vector<LearnedStatistics> learned;
        for (const ReplayBlockEntry& entry : selection.entries) {
            const std::shared_ptr<const EntryPoints> walked =
                entryPoints(entry, *selection.descriptor, selection.firstSampleIndex);
            if (!entry.statisticsValid) {
                if (std::optional<RangeAccumulator> whole = wholeEntryStatistics(entry, walked->points)) {
                    learned.push_back({entry, *whole});
                }
            }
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
        if (!learned.empty()) {
            keepLearnedStatistics(id, learned);
        }
        return accumulator.statistics();
    });
}

void ReplayArchive::keepLearnedStatistics(const std::string& id, const std::vector<LearnedStatistics>& learned) const {
    const std::lock_guard indexLock(indexMutex_);
    ReplayChannelIndex* channel = index_.find(id);
    if (channel == nullptr) {
        return;
    }
    std::vector<ReplayBlockEntry>& entries = channel->entries;
    for (const LearnedStatistics& each : learned) {
        // Entries follow each other in time: the one learned is the first
        // from where its first point lies that has the same block.
        for (std::size_t k = firstEntryEndingAtOrAfter(entries, each.entry.first.time); k < entries.size(); ++k) {
            ReplayBlockEntry& entry = entries[k];
            if (entry.first.time > each.entry.first.time) {
                break;
            }
            if (entry.blockLocation.frameOffset == each.entry.blockLocation.frameOffset &&
                entry.blockLocation.recordOffset == each.entry.blockLocation.recordOffset &&
                entry.derived == each.entry.derived && entry.count == each.statistics.count) {
                entry.mean = each.statistics.mean;
                entry.m2 = each.statistics.m2;
                entry.statisticsValid = true;
                break;
            }
        }
    }
}

} // namespace tovrin::desktop
