#include "core/sample_block_pool.h"

#include <atomic>
#include <variant>

namespace tovrin {
namespace {

void clearForReuse(SampleBlock& block) {
    block.firstIndex = 0;
    block.rate = kDefaultSampleRate;
    block.flags = 0;
    if (RealSamples* values = std::get_if<RealSamples>(&block.values)) {
        values->clear();
    } else {
        block.values = RealSamples();
    }
    block.timeAnchor.reset();
    block.deviceTimeMs.reset();
    block.samplePeriod.reset();
    block.companion.reset();
}

} // namespace

std::shared_ptr<SampleBlock> SampleBlockPool::take() {
    // The slots from next_ on, wrapping round: a comparison, not a
    // division, since this runs for every block of every derived channel.
    std::size_t slot = next_;
    for (std::size_t i = 0; kReusesBlocks && i < kKept; ++i, slot = slot + 1 == kKept ? 0 : slot + 1) {
        std::shared_ptr<SampleBlock>& block = kept_[slot];
        if (block && block.use_count() == 1) {
            // The last other holder let go, perhaps on another thread: see
            // everything it did with the block before writing to it.
#if !defined(__SANITIZE_THREAD__)
            std::atomic_thread_fence(std::memory_order_acquire);
#endif
            clearForReuse(*block);
            next_ = slot + 1 == kKept ? 0 : slot + 1;
            return block;
        }
    }
    std::shared_ptr<SampleBlock>& oldest = kept_[next_];
    oldest = std::make_shared<SampleBlock>();
    oldest->channelId = channelId_;
    oldest->values = RealSamples();
    std::shared_ptr<SampleBlock> block = oldest;
    next_ = next_ + 1 == kKept ? 0 : next_ + 1;
    return block;
}

} // namespace tovrin
