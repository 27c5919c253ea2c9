// Statistics of a channel over a time window: entries wholly inside the
// window with exact statistics are merged whole; of an entry the window cuts
// the slices inside it are merged and only the samples of the slices its
// edges cut are walked, from a block kept for the windows that follow. A
// block walked whole (its entry lacked exact statistics or slices) gives
// them, and the entry keeps them: a playing cursor's window, which moves a
// little at a time, walks only a slice at each edge. While the learning pass
// after an open from the tail index goes on, the entries it has not learned
// yet are learned by it for the query, not walked beside it.
#include "recording/replay_archive.h"
#include "recording/replay_query_support.h"
#include "recording/replay_range_accumulator.h"

namespace tovrin::desktop {
namespace {

// A slice of an entry that a window's edge cuts.
struct CutSlice {
    ReplayBlockEntry entry;
    std::size_t slice = 0;
};

// Merges the slices of an entry that lie inside the window and notes the
// ones it cuts.
void takeSlices(const ReplayBlockEntry& entry, double from, double to, RangeAccumulator& accumulator,
                std::vector<CutSlice>& cut) {
    const std::vector<ReplaySliceSummary>& slices = entry.slices->slices;
    for (std::size_t k = 0; k < slices.size(); ++k) {
        const ReplaySliceSummary& slice = slices[k];
        if (slice.statistics.count == 0 || slice.lastTime < from || slice.firstTime > to) {
            continue;
        }
        if (slice.firstTime >= from && slice.lastTime <= to) {
            accumulator.merge(slice.statistics);
        } else {
            cut.push_back({entry, k});
        }
    }
}

} // namespace

WindowStatistics ReplayArchive::rangeStatistics(const std::string& id, double from, double to) const {
    return emptyOnReadFailure(WindowStatistics{}, [&] {
        // What the entries' statistics and slices answer is merged under the
        // lock, which costs less than copying the entries; only the entries
        // to walk are copied, to be read without it.
        RangeAccumulator accumulator;
        EntrySelection whole;
        std::vector<CutSlice> cut;
        // False for a channel no query can use.
        const auto select = [&] {
            accumulator = RangeAccumulator{};
            whole.entries.clear();
            cut.clear();
            const std::lock_guard indexLock(indexMutex_);
            const ReplayChannelIndex* channel = usableChannel(id);
            if (channel == nullptr) {
                return false;
            }
            const std::vector<ReplayBlockEntry>& entries = channel->entries;
            const std::size_t lo = firstEntryEndingAtOrAfter(entries, from);
            const std::size_t hi = firstEntryStartingAfter(entries, lo, to);
            whole.descriptor = &index_.descriptorOf(*channel);
            whole.firstSampleIndex = *channel->firstSampleIndex;
            for (std::size_t k = lo; k < hi; ++k) {
                const ReplayBlockEntry& entry = entries[k];
                if (entry.statisticsValid && entry.first.time >= from && entry.last.time <= to) {
                    accumulator.merge(entry);
                } else if (entry.slices) {
                    takeSlices(entry, from, to, accumulator, cut);
                } else {
                    whole.entries.push_back(entry);
                }
            }
            entriesTouched_.fetch_add(hi - lo, std::memory_order_relaxed);
            return true;
        };
        if (!select()) {
            return WindowStatistics{};
        }
        // Entries the learning pass has not come to yet are learned next and
        // waited for, and the window is taken again: their blocks are read
        // and walked once, by the pass.
        if (!whole.entries.empty() && awaitLearning(id, whole.entries)) {
            select();
        }

        for (const CutSlice& each : cut) {
            const SampleBlockPtr block = edgeBlock(each.entry);
            samplesWalked_.fetch_add(sliceSampleCount(block->sampleCount(), each.slice),
                                     std::memory_order_relaxed);
            accumulator.merge(
                walkSliceWindow(*block, *whole.descriptor, whole.firstSampleIndex, each.slice, from, to));
        }
        std::vector<LearnedStatistics> learned;
        for (const ReplayBlockEntry& entry : whole.entries) {
            const SampleBlockPtr block = edgeBlock(entry);
            samplesWalked_.fetch_add(block->sampleCount(), std::memory_order_relaxed);
            ReplayEntryWalk walked = walkEntry(*block, *whole.descriptor, whole.firstSampleIndex, from, to);
            accumulator.merge(walked.window);
            // A block that gives another number of points than its entry
            // counts is not the one the entry was made from.
            if (walked.whole.count == entry.count) {
                learned.push_back({entry, walked.whole, std::move(walked.slices)});
            }
        }
        if (!learned.empty()) {
            keepLearnedStatistics(id, learned);
        }
        return accumulator.statistics();
    });
}

void ReplayArchive::keepLearnedStatistics(const std::string& id,
                                          const std::vector<LearnedStatistics>& learned) const {
    const std::lock_guard indexLock(indexMutex_);
    ReplayChannelIndex* channel = index_.find(id);
    if (channel == nullptr) {
        return;
    }
    std::vector<ReplayBlockEntry>& entries = channel->entries;
    for (const LearnedStatistics& each : learned) {
        // Entries follow each other in time: the one learned is the first
        // from where its first point lies that has the same block.
        for (std::size_t k = firstEntryEndingAtOrAfter(entries, each.entry.first.time); k < entries.size();
             ++k) {
            ReplayBlockEntry& entry = entries[k];
            if (entry.first.time > each.entry.first.time) {
                break;
            }
            if (entry.blockLocation.frameOffset == each.entry.blockLocation.frameOffset &&
                entry.blockLocation.recordOffset == each.entry.blockLocation.recordOffset &&
                entry.derived == each.entry.derived && entry.count == each.statistics.count) {
                if (!entry.statisticsValid) {
                    entry.mean = each.statistics.mean;
                    entry.m2 = each.statistics.m2;
                    entry.statisticsValid = true;
                }
                entry.slices = each.slices;
                break;
            }
        }
    }
}

} // namespace tovrin::desktop
