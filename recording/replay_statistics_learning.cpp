// After an open from the tail index, the entries whose summaries could not
// give exact statistics learn them in the background, and every entry of
// more than one slice learns its slices: their blocks are read once, page by
// page so that every page is decoded once, and walked as a statistics query
// would walk them. A numeric card's window, or statistics over an hour, then
// merge whole entries and slices instead of reading and walking whole blocks
// on the interface thread; a query asked before the pass has come to its
// entries has their pages learned next and waits for them.
#include "core/thread_name.h"
#include "recording/replay_archive.h"
#include "recording/replay_query_support.h"

#include <map>

namespace tovrin::desktop {
namespace {

// Learned statistics go into the index this many at a time while no query
// waits: the index mutex is held briefly, and queries meanwhile find the
// entries learned so far.
constexpr std::size_t kLearnedPerHandOver = 256;

} // namespace

std::vector<ReplayLearningItem> ReplayArchive::entriesWithoutStatistics() const {
    std::vector<ReplayLearningItem> unlearned;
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

bool ReplayArchive::awaitLearning(const std::string& id, const std::vector<ReplayBlockEntry>& entries) const {
    return learning_ && learning_->await(id, entries);
}

void ReplayArchive::learnStatisticsInBackground() {
    nameCurrentThread("replay-stats");
    ReplayLearningPass& pass = *learning_;
    std::map<std::string, std::vector<LearnedStatistics>, std::less<>> learned;
    std::vector<std::size_t> walked;
    const auto handOver = [&] {
        for (const auto& [id, each] : learned) {
            keepLearnedStatistics(id, each);
        }
        learned.clear();
        pass.done(walked);
        walked.clear();
    };
    try {
        RecordingReader reader(path_.string());
        while (!cancelRequested_.load(std::memory_order_relaxed)) {
            const std::vector<std::size_t> page = pass.takePage();
            if (page.empty()) {
                break;
            }
            for (const std::size_t k : page) {
                const ReplayLearningItem& item = pass.item(k);
                // A block that cannot be read is left to the queries, which
                // answer it as they answer any read failure; a block that
                // gives another number of points than its entry counts is
                // not the one the entry was made from.
                std::optional<ReplayEntryWalk> walk = emptyOnReadFailure(std::optional<ReplayEntryWalk>{}, [&] {
                    blocksLearned_.fetch_add(1, std::memory_order_relaxed);
                    const SampleBlockPtr block = readEntryBlock(reader, item.entry);
                    return std::optional<ReplayEntryWalk>(
                        walkEntry(*block, *item.descriptor, item.firstSampleIndex, 0.0, -1.0)); // no window
                });
                if (walk && walk->whole.count == item.entry.count) {
                    learned[item.id].push_back({item.entry, walk->whole, std::move(walk->slices)});
                }
                walked.push_back(k);
            }
            if (walked.size() >= kLearnedPerHandOver || pass.awaited()) {
                handOver();
            }
        }
        handOver();
    } catch (const std::exception&) {
        // The file cannot be opened again, or memory ran short: the queries
        // read the blocks they need themselves, as before.
    }
    pass.end();
}

} // namespace tovrin::desktop
