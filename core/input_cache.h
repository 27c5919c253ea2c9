#pragma once

#include "core/sample_block.h"
#include "core/sample_rate.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace tovrin {

// The blocks queued for one input of a calculated channel: shared, never
// copied. consumed counts the samples of the front block already used.
struct InputCache {
    std::deque<SampleBlockPtr> blocks;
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
