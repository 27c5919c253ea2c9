#include "recording/record_block_recycler.h"

#include <algorithm>
#include <atomic>

namespace tovrin {
namespace {

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer does not model the standalone acquire fence that makes
// reuse safe, so under it every block is new.
constexpr bool kReusesBlocks = false;
#else
constexpr bool kReusesBlocks = true;
#endif

// The last other holder may have let go on another thread: see everything it
// did with the block before writing to it.
void acquireReleasedBlock() {
#if !defined(__SANITIZE_THREAD__)
    std::atomic_thread_fence(std::memory_order_acquire);
#endif
}

} // namespace

std::shared_ptr<SampleBlock> RecordBlockRecycler::take(bool rawCodes) {
    Ring& ring = rings_[rawCodes ? 0 : 1];
    std::size_t slot = ring.next;
    for (std::size_t i = 0; kReusesBlocks && i < kKept; ++i, slot = slot + 1 == kKept ? 0 : slot + 1) {
        std::shared_ptr<SampleBlock>& block = ring.kept[slot];
        if (block && block.use_count() == 1) {
            acquireReleasedBlock();
            block->firstIndex = 0;
            block->rate = kDefaultSampleRate;
            block->flags = 0;
            block->timeAnchor.reset();
            block->deviceTimeMs.reset();
            block->samplePeriod.reset();
            block->companion.reset();
            ring.next = slot + 1 == kKept ? 0 : slot + 1;
            return block;
        }
    }
    std::shared_ptr<SampleBlock>& oldest = ring.kept[ring.next];
    oldest = std::make_shared<SampleBlock>();
    if (!rawCodes) {
        oldest->values = RealSamples();
    }
    ring.next = ring.next + 1 == kKept ? 0 : ring.next + 1;
    return oldest;
}

bool RecordBlockRecycler::onlyHeldBy(const SampleBlockPtr& caller) const {
    const bool kept = std::any_of(rings_.begin(), rings_.end(), [&caller](const Ring& ring) {
        return std::find(ring.kept.begin(), ring.kept.end(), caller) != ring.kept.end();
    });
    if (caller.use_count() != (kept ? 2 : 1)) {
        return false;
    }
    acquireReleasedBlock();
    return true;
}

} // namespace tovrin
