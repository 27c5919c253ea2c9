/*
 * Hands out learning items page by page and lets queries wait for the ones they need. The
 * constructor sorts the items once; from then on a position in that order names an item, and its
 * state moves from pending to taken to done. await queues the first position of a pending page,
 * takePage serves that queue before its own walk through the file, and done or end wakes the
 * waiters. mutex_ guards what changes, while items_ is read without it.
 */
#include "recording/replay_learning_pass.h"

#include <algorithm>
#include <tuple>

namespace tovrin::desktop {
namespace {

// File order: the page, the record in it, the raw block before the voltage
// derived from it, then the channel.
auto fileOrderKey(const std::string& id, const ReplayBlockEntry& entry) {
    // A tuple of references: it must not outlive the id and entry passed in.
    return std::tie(entry.blockLocation.frameOffset, entry.blockLocation.recordOffset, entry.derived, id);
}

bool beforeInFile(const ReplayLearningItem& a, const ReplayLearningItem& b) {
    return fileOrderKey(a.id, a.entry) < fileOrderKey(b.id, b.entry);
}

} // namespace

// states_ takes its length from items_, so items_ must stay declared before it.
ReplayLearningPass::ReplayLearningPass(std::vector<ReplayLearningItem> items)
    : items_(std::move(items)), states_(items_.size(), State::pending) {
    std::sort(items_.begin(), items_.end(), beforeInFile);
}

std::size_t ReplayLearningPass::find(const std::string& id, const ReplayBlockEntry& entry) const {
    const auto found = std::lower_bound(items_.begin(), items_.end(), fileOrderKey(id, entry),
                                        [](const ReplayLearningItem& item, const auto& key) {
                                            return fileOrderKey(item.id, item.entry) < key;
                                        });
    if (found == items_.end() || fileOrderKey(found->id, found->entry) != fileOrderKey(id, entry)) {
        return items_.size();
    }
    return static_cast<std::size_t>(found - items_.begin());
}

// The caller holds mutex_. A page already taken gives an empty list.
std::vector<std::size_t> ReplayLearningPass::takeFrom(std::size_t start) {
    std::vector<std::size_t> page;
    const std::uint64_t frame = items_[start].entry.blockLocation.frameOffset;
    for (std::size_t k = start; k < items_.size() && items_[k].entry.blockLocation.frameOffset == frame; ++k) {
        if (states_[k] == State::pending) {
            states_[k] = State::taken;
            page.push_back(k);
        }
    }
    return page;
}

std::vector<std::size_t> ReplayLearningPass::takePage() {
    const std::lock_guard lock(mutex_);
    if (ended_) {
        return {};
    }
    // A page asked for twice, or reached meanwhile in file order, comes back empty and is skipped,
    // since an empty answer would tell the learner that nothing is left.
    while (!wanted_.empty()) {
        const std::size_t start = wanted_.front();
        wanted_.pop_front();
        if (std::vector<std::size_t> page = takeFrom(start); !page.empty()) {
            return page;
        }
    }
    while (next_ < items_.size()) {
        // next_ passes the whole page before it is taken: with frames 0, 0, 64 it goes from 0 to 2
        // and positions 0 and 1 are returned.
        const std::size_t start = next_;
        const std::uint64_t frame = items_[start].entry.blockLocation.frameOffset;
        while (next_ < items_.size() && items_[next_].entry.blockLocation.frameOffset == frame) {
            ++next_;
        }
        if (std::vector<std::size_t> page = takeFrom(start); !page.empty()) {
            return page;
        }
    }
    return {};
}

bool ReplayLearningPass::awaited() const {
    const std::lock_guard lock(mutex_);
    return waiting_ > 0;
}

void ReplayLearningPass::done(const std::vector<std::size_t>& positions) {
    {
        const std::lock_guard lock(mutex_);
        for (const std::size_t k : positions) {
            states_[k] = State::done;
        }
    }
    changed_.notify_all();
}

void ReplayLearningPass::end() {
    {
        const std::lock_guard lock(mutex_);
        ended_ = true;
        wanted_.clear();
    }
    changed_.notify_all();
}

bool ReplayLearningPass::await(const std::string& id, const std::vector<ReplayBlockEntry>& entries) {
    std::vector<std::size_t> held;
    for (const ReplayBlockEntry& entry : entries) {
        if (const std::size_t k = find(id, entry); k < items_.size()) {
            held.push_back(k);
        }
    }
    if (held.empty()) {
        return false;
    }
    std::unique_lock lock(mutex_);
    for (const std::size_t k : held) {
        if (states_[k] == State::pending) {
            // The page's first item: the learner takes the whole page, so
            // that the other channels' blocks in it are read with it.
            const std::uint64_t frame = items_[k].entry.blockLocation.frameOffset;
            std::size_t start = k;
            while (start > 0 && items_[start - 1].entry.blockLocation.frameOffset == frame) {
                --start;
            }
            // Stops repeats in a row only; another repeat costs no more than an empty takeFrom.
            if (wanted_.empty() || wanted_.back() != start) {
                wanted_.push_back(start);
            }
        }
    }
    ++waiting_;
    // Waiting releases mutex_, so the learner can take the page and report it. After end() the
    // answer is still true, though some entries may not have been learned.
    changed_.wait(lock, [&] {
        return ended_ || std::all_of(held.begin(), held.end(), [&](std::size_t k) { return states_[k] == State::done; });
    });
    --waiting_;
    return true;
}

} // namespace tovrin::desktop
