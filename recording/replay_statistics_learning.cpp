// After an open from the tail index, the entries whose summaries could not
// give exact statistics learn them in the background: their blocks are read
// once, in file order so that every page is decoded once, and walked as a
// statistics query would walk them. A numeric card's window, or statistics
// over an hour, then merge whole entries instead of reading their blocks on
// the interface thread.
#include "core/thread_name.h"
#include "recording/replay_archive.h"
#include "recording/replay_query_support.h"
#include "recording/replay_sample_walk.h"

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
            if (!entry.statisticsValid) {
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
        std::vector<SeriesPoint> points;
        for (const UnlearnedEntry& unlearned : entries) {
            if (cancelRequested_.load(std::memory_order_relaxed)) {
                break;
            }
            // A block that cannot be read is left to the queries, which
            // answer it as they answer any read failure.
            const std::optional<RangeAccumulator> whole =
                emptyOnReadFailure(std::optional<RangeAccumulator>{}, [&] {
                    const SampleBlockPtr block = readEntryBlock(reader, unlearned.entry);
                    points.clear();
                    appendReplayPoints(*block, *unlearned.descriptor, unlearned.firstSampleIndex,
                                       unlearned.entry.first.gap != 0, points);
                    return wholeEntryStatistics(unlearned.entry, points);
                });
            if (whole) {
                learned[unlearned.id].push_back({unlearned.entry, *whole});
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
