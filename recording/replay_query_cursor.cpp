// The value of a channel at the replay cursor: the nearest recorded sample,
// never one across a gap.
#include "recording/replay_archive.h"
#include "recording/replay_query_support.h"
#include "recording/replay_sample_walk.h"

namespace tovrin::desktop {
namespace {

ReplayCursorValue cursorValueOf(const SeriesPoint& point, double stored) {
    return {point.time, point.value, point.gap != 0, point.overRange != 0, stored};
}

} // namespace

std::optional<ReplayCursorValue> ReplayArchive::cursorValues(const std::string& id, double time) const {
    using Result = std::optional<ReplayCursorValue>;
    return emptyOnReadFailure(Result{}, [&]() -> Result {
        EntrySelection selection;
        {
            const std::lock_guard indexLock(indexMutex_);
            const ReplayChannelIndex* channel = usableChannel(id);
            if (channel == nullptr || channel->entries.empty()) {
                return std::nullopt;
            }
            const std::vector<ReplayBlockEntry>& entries = channel->entries;
            if (!(time >= entries.front().first.time && time <= entries.back().last.time)) {
                return std::nullopt;
            }
            const std::size_t e = firstEntryEndingAtOrAfter(entries, time);
            // Between two entries the sample before lies in the previous one.
            const std::size_t begin = e > 0 && time < entries[e].first.time ? e - 1 : e;
            selection.descriptor = &index_.descriptorOf(*channel);
            selection.firstSampleIndex = *channel->firstSampleIndex;
            selection.entries.assign(entries.begin() + static_cast<std::ptrdiff_t>(begin),
                                     entries.begin() + static_cast<std::ptrdiff_t>(e + 1));
        }

        Result before;
        Result after;
        for (const ReplayBlockEntry& entry : selection.entries) {
            const SampleBlockPtr block = loadBlock(entry);
            bool gapMark = entry.first.gap != 0;
            walkReplayPoints(*block, *selection.descriptor, selection.firstSampleIndex, gapMark,
                             [&](const SeriesPoint& point, std::uint64_t, double stored) {
                                 if (point.time < time) {
                                     before = cursorValueOf(point, stored);
                                 } else if (!after) {
                                     after = cursorValueOf(point, stored);
                                 }
                             });
        }
        if (!after || after->time == time || !before) {
            return after;
        }
        if (after->gap) {
            return std::nullopt; // the two samples around the cursor are not neighbours
        }
        return time - before->time < after->time - time ? before : after;
    });
}

} // namespace tovrin::desktop
