// After an open from the tail index, the entries whose summaries could not
// give exact statistics learn them in the background, and every entry of
// more than one slice learns its slices: their blocks are read once, in file
// order so that every page is decoded once, and walked as a statistics query
// would walk them. A numeric card's window, or statistics over an hour, then
// merge whole entries and slices instead of reading and walking whole blocks
// on the interface thread.
#include "core/thread_name.h"
#include "recording/replay_archive.h"
#include "recording/replay_query_support.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace tovrin::desktop {
namespace {

// Learned statistics go into the index this many at a time: the index mutex
// is held briefly, and queries meanwhile find the entries learned so far.
constexpr std::size_t kLearnedPerHandOver = 256;

bool beforeInFile(const ReplayBlockEntry& a, const ReplayBlockEntry& b) {
    return std::tie(a.blockLocation.frameOffset, a.blockLocation.recordOffset, a.derived) <
           std::tie(b.blockLocation.frameOffset, b.blockLocation.recordOffset, b.derived);
}

} // namespace

std::vector<ReplayArchive::UnlearnedEntry> ReplayArchive::entriesWithoutStatistics() const {
    std::vector<UnlearnedEntry> unlearned;
    const std::lock_guard indexLock(indexMutex_);
    for (const auto& [id, channel] : index_.channels()) {
        for (const ReplayBlockEntry& entry : channel.entries) {
            if (!entry.statisticsValid || (!entry.slices && entry.count > kSliceSamples)) {
                unlearned.push_back({id, &index_.descriptorOf(channel), *channel.firstSampleIndex, entry});
            }
        }
    }
    return unlearned;
}

void ReplayArchive::learnStatisticsInBackground(std::vector<UnlearnedEntry> entries) {
    nameCurrentThread("replay-stats");
    std::sort(entries.begin(), entries.end(),
              [](const UnlearnedEntry& a, const UnlearnedEntry& b) { return beforeInFile(a.entry, b.entry); });
    std::map<std::string, std::vector<LearnedStatistics>, std::less<>> learned;
    std::size_t pending = 0;
    const auto handOver = [&] {
        for (const auto& [id, each] : learned) {
            keepLearnedStatistics(id, each);
        }
        learned.clear();
        pending = 0;
    };
    try {
        RecordingReader reader(path_.string());
        for (const UnlearnedEntry& unlearned : entries) {
            if (cancelRequested_.load(std::memory_order_relaxed)) {
                break;
            }
            // A block that cannot be read is left to the queries, which
            // answer it as they answer any read failure; a block that gives
            // another number of points than its entry counts is not the one
            // the entry was made from.
            std::optional<ReplayEntryWalk> walked = emptyOnReadFailure(std::optional<ReplayEntryWalk>{}, [&] {
                const SampleBlockPtr block = readEntryBlock(reader, unlearned.entry);
                return std::optional<ReplayEntryWalk>(walkEntry(
                    *block, *unlearned.descriptor, unlearned.firstSampleIndex, 0.0, -1.0)); // no window
            });
            if (walked && walked->whole.count == unlearned.entry.count) {
                learned[unlearned.id].push_back({unlearned.entry, walked->whole, std::move(walked->slices)});
                if (++pending >= kLearnedPerHandOver) {
                    handOver();
                }
            }
        }
        handOver();
    } catch (const std::exception&) {
        // The file cannot be opened again, or memory ran short: the queries
        // read the blocks they need themselves, as before.
    }
}

} // namespace tovrin::desktop
