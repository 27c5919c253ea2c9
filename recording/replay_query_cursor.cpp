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

using Found = std::optional<ReplayCursorValue>;

// The last point of a block before `time` (replacing before) and the first at
// or after it (setting after), as a walk over all its samples finds them.
// With times in order only the samples next to `time` are looked at.
void findAround(const ReplaySampleView& samples, double time, Found& before, Found& after) {
    const std::uint64_t n = samples.count();
    if (!samples.timesInOrder()) {
        for (std::uint64_t i = 0; i < n && !after; ++i) {
            if (!samples.finite(i)) {
                continue;
            }
            const SeriesPoint point = samples.point(i);
            (point.time < time ? before : after) = cursorValueOf(point, samples.stored(i));
        }
        return;
    }
    std::uint64_t low = 0; // the first sample at or after `time`
    std::uint64_t high = n;
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (samples.time(middle) < time) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    for (std::uint64_t i = low; i-- > 0;) {
        if (samples.finite(i)) {
            before = cursorValueOf(samples.point(i), samples.stored(i));
            break;
        }
    }
    for (std::uint64_t i = low; i < n; ++i) {
        if (samples.finite(i)) {
            after = cursorValueOf(samples.point(i), samples.stored(i));
            break;
        }
    }
}

} // namespace

std::optional<ReplayCursorValue> ReplayArchive::cursorValues(const std::string& id, double time) const {
    return emptyOnReadFailure(Found{}, [&]() -> Found {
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

        Found before;
        Found after;
        for (const ReplayBlockEntry& entry : selection.entries) {
            const SampleBlockPtr block = loadBlock(entry);
            findAround(ReplaySampleView(*block, *selection.descriptor, selection.firstSampleIndex,
                                        entry.first.gap != 0),
                       time, before, after);
            if (after) {
                break;
            }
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
