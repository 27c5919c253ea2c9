#pragma once

#include "core/sample_block.h"
#include "core/sample_rate.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace tovrin {

// A queue of blocks in one vector whose taken front is compacted away now
// and then, so that a queue that runs steadily allocates nothing (a deque
// allocates and frees a node every few blocks). A block leaves the queue, and
// is let go, when it is popped.
class BlockQueue {
public:
    BlockQueue() = default;
    BlockQueue(std::initializer_list<SampleBlockPtr> blocks) : blocks_(blocks) {}
    BlockQueue& operator=(std::initializer_list<SampleBlockPtr> blocks) {
        blocks_.assign(blocks);
        head_ = 0;
        return *this;
    }

    bool empty() const { return head_ == blocks_.size(); }
    std::size_t size() const { return blocks_.size() - head_; }
    const SampleBlockPtr& front() const { return blocks_[head_]; }
    std::vector<SampleBlockPtr>::const_iterator begin() const { return blocks_.begin() + static_cast<std::ptrdiff_t>(head_); }
    std::vector<SampleBlockPtr>::const_iterator end() const { return blocks_.end(); }

    void push_back(SampleBlockPtr block) {
        if (head_ > 0 && head_ * 2 >= blocks_.size()) {
            blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
        blocks_.push_back(std::move(block));
    }
    void pop_front() {
        blocks_[head_].reset();
        ++head_;
        if (head_ == blocks_.size()) {
            blocks_.clear();
            head_ = 0;
        }
    }
    void clear() {
        blocks_.clear();
        head_ = 0;
    }

private:
    std::vector<SampleBlockPtr> blocks_;
    std::size_t head_ = 0; // blocks before it have been taken
};

// The blocks queued for one input of a calculated channel: shared, never
// copied. consumed counts the samples of the front block already used.
struct InputCache {
    BlockQueue blocks;
    std::uint64_t consumed = 0;
};

// The most samples one input cache may hold: two seconds at the channel's
// rate, clamped to 4096 ... 262144 samples.
std::uint64_t calculationCacheLimit(const SampleRate& rate);

// Samples held by a cache, whole blocks (the used part of the front included).
std::uint64_t cachedSamples(const InputCache& cache);

// An index range [start, end) that the front blocks of every input cover.
struct AlignedWindow {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool startsAtGap = false; // a front block flagged as gap begins at start
    std::uint32_t flags = 0;  // OR of the front blocks' flags
};

// Finds the next window over which all inputs' front blocks overlap, by
// absolute sample index. Front blocks that end before the others begin are
// stale: they are dropped and desynchronized is set. Data that repeats indices
// already produced (before nextIndex) is dropped too, so a channel's output
// indices never go backwards; that also sets desynchronized. Returns nothing
// once an input has no data left. runtime_error "Calculation input rate
// changed" when a front block's rate differs from the channel's.
std::optional<AlignedWindow> nextAlignedWindow(std::vector<InputCache>& caches, const SampleRate& rate,
                                               const std::optional<std::uint64_t>& nextIndex,
                                               bool& desynchronized);

// Marks everything before end as used: fronts ending at or before end leave.
void consumeThrough(std::vector<InputCache>& caches, std::uint64_t end);

// Drops the oldest blocks of every cache holding more than limit samples.
// Returns whether anything was dropped.
bool boundInputCaches(std::vector<InputCache>& caches, std::uint64_t limit);

} // namespace tovrin
