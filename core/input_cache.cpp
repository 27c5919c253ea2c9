/*
 * Lines up queued blocks from several inputs by absolute sample index, so that a calculation reads
 * the same indices from each. nextAlignedWindow finds a range the front blocks share, and
 * consumeThrough then marks it used; boundInputCaches caps what is held by dropping whole blocks.
 * The consumed count belongs to the front block alone, so it returns to zero whenever that block
 * is popped.
 */
#include "core/input_cache.h"

#include "core/steady_rate.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tovrin {
namespace {

// Blocks reach a cache only after their index range was checked to fit.
std::uint64_t blockEnd(const SampleBlock& block) {
    return block.firstIndex + block.sampleCount();
}

void dropFront(InputCache& cache) {
    cache.blocks.pop_front();
    cache.consumed = 0;
}

} // namespace

// At 1000 Hz two seconds are 2000 samples, raised to 4096; at 50000 Hz the limit is 100000; at
// 200000 Hz it is cut to 262144.
std::uint64_t calculationCacheLimit(const SampleRate& rate) {
    const double limit = std::clamp(2.0 * sampleRateHz(rate), 4096.0, 262144.0);
    return static_cast<std::uint64_t>(limit);
}

std::uint64_t cachedSamples(const InputCache& cache) {
    std::uint64_t total = 0;
    for (const SampleBlockPtr& block : cache.blocks) {
        total += block->sampleCount();
    }
    return total;
}

std::optional<AlignedWindow> nextAlignedWindow(std::vector<InputCache>& caches, const SampleRate& rate,
                                               const std::optional<std::uint64_t>& nextIndex,
                                               bool& desynchronized) {
    if (caches.empty()) {
        return std::nullopt;
    }
    for (;;) {
        std::uint64_t start = 0;
        std::uint64_t end = std::numeric_limits<std::uint64_t>::max();
        for (const InputCache& cache : caches) {
            if (cache.blocks.empty()) {
                return std::nullopt;
            }
            const SampleBlock& front = *cache.blocks.front();
            if (!sameSteadyRate(front.rate, rate)) {
                throw std::runtime_error("Calculation input rate changed");
            }
            start = std::max(start, front.firstIndex + cache.consumed);
            end = std::min(end, blockEnd(front));
        }
        // No common range. Fronts [0, 100) and [150, 250) give start 150 and end 100, so the first
        // is dropped. The front with the smallest end always goes, so the loop makes progress.
        if (start >= end) {
            for (InputCache& cache : caches) {
                if (blockEnd(*cache.blocks.front()) <= start) {
                    dropFront(cache);
                }
            }
            desynchronized = true;
            continue;
        }
        if (nextIndex && start < *nextIndex) {
            // Indices already produced came again. Producing them once more
            // would make the output run backwards, which recordings refuse.
            desynchronized = true;
            // With nextIndex 500, a window [400, 480) is consumed and the search repeats, while
            // [400, 600) is trimmed to [500, 600).
            if (end <= *nextIndex) {
                consumeThrough(caches, end);
                continue;
            }
            start = *nextIndex;
        }
        AlignedWindow window{start, end, false, 0};
        for (const InputCache& cache : caches) {
            const SampleBlock& front = *cache.blocks.front();
            window.flags |= front.flags;
            if ((front.flags & SampleFlags::gap) != 0 && front.firstIndex == start) {
                window.startsAtGap = true;
            }
        }
        return window;
    }
}

void consumeThrough(std::vector<InputCache>& caches, std::uint64_t end) {
    for (InputCache& cache : caches) {
        while (!cache.blocks.empty() && blockEnd(*cache.blocks.front()) <= end) {
            dropFront(cache);
        }
        // Never moves backwards: a window cut short by repeated indices may
        // end before what another input has already used.
        if (!cache.blocks.empty()) {
            const std::uint64_t first = cache.blocks.front()->firstIndex;
            // A front starting at or after end stays untouched, and the unsigned subtraction
            // cannot wrap.
            if (first < end) {
                cache.consumed = std::max(cache.consumed, end - first);
            }
        }
    }
}

bool boundInputCaches(std::vector<InputCache>& caches, std::uint64_t limit) {
    bool dropped = false;
    for (InputCache& cache : caches) {
        std::uint64_t held = cachedSamples(cache);
        // Five blocks of 1000 against a limit of 4096 leave 4000. A single block above the limit
        // goes too, leaving the cache empty.
        while (held > limit && !cache.blocks.empty()) {
            held -= cache.blocks.front()->sampleCount();
            dropFront(cache);
            dropped = true;
        }
    }
    return dropped;
}

} // namespace tovrin
