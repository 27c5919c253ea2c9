#pragma once

// The pass that learns, after an open from the tail index, the exact
// statistics and slices that the entries' summaries lack. The learner
// thread and the statistics queries share it: the learner takes the blocks
// page by page in file order, and a query that needs entries not learned yet
// has their pages taken next and waits for them instead of reading and
// walking the blocks itself. Every block is thus read and walked once, and a
// window asked right after the open costs what its pages cost the learner.

#include "core/channel_descriptor.h"
#include "recording/replay_index.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace tovrin::desktop {

// An entry whose block the pass walks, with what walking it needs.
struct ReplayLearningItem {
    std::string id;
    const ChannelDescriptor* descriptor = nullptr; // fixed once resolved
    std::uint64_t firstSampleIndex = 0;
    ReplayBlockEntry entry;
};

class ReplayLearningPass {
public:
    explicit ReplayLearningPass(std::vector<ReplayLearningItem> items);

    ReplayLearningPass(const ReplayLearningPass&) = delete;
    ReplayLearningPass& operator=(const ReplayLearningPass&) = delete;

    std::size_t size() const { return items_.size(); }
    // The learner's side. The items never change once the pass is made.
    const ReplayLearningItem& item(std::size_t k) const { return items_[k]; }
    // The positions of the items of the next page to walk: a page a query
    // waits for, the one asked first, else the next page in file order that
    // has items not taken yet; none when every item is taken or the pass
    // has ended.
    std::vector<std::size_t> takePage();
    // Whether a query waits: the learner then hands over what it learned at
    // once, not in batches.
    bool awaited() const;
    // What the learner learned of these items is in the index, or they
    // could not be learned: queries that wait for them go on.
    void done(const std::vector<std::size_t>& positions);
    // No more items will be learned (the pass finished, was cancelled or
    // failed): waiting queries go on and walk what they need themselves.
    void end();

    // A query's side: returns once each of the channel's entries that the
    // pass holds is done, or the pass has ended; answers whether the pass
    // held any of them.
    bool await(const std::string& id, const std::vector<ReplayBlockEntry>& entries);

private:
    enum class State { pending, taken, done };
    // The position of the entry's item; items_.size() when the pass does not hold it.
    std::size_t find(const std::string& id, const ReplayBlockEntry& entry) const;
    // The pending items of the page from `start`, the page's first item, now taken.
    std::vector<std::size_t> takeFrom(std::size_t start);

    std::vector<ReplayLearningItem> items_; // file order
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<State> states_;
    std::size_t next_ = 0;               // the learner's place in file order
    std::deque<std::size_t> wanted_;     // first items of pages queries wait for, the oldest first
    std::size_t waiting_ = 0;            // queries waiting
    bool ended_ = false;
};

} // namespace tovrin::desktop
