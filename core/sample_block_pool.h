#pragma once

#include "core/sample_block.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

namespace tovrin {

// The blocks one derived channel produced lately, handed out again for its
// next block once every other holder has let go of them. A stream of small
// blocks then reuses a few blocks and their sample storage instead of
// allocating both for every block. A block still held anywhere else is never
// touched: when every kept block is held, a new one is made and the oldest
// is forgotten (its holders keep it as long as they like).
// Used by one thread, the owner of the channel; holders elsewhere may let go
// of a block on any thread.
class SampleBlockPool {
public:
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer does not model the standalone acquire fence that makes
    // reuse safe, so under it every block is new.
    static constexpr bool kReusesBlocks = false;
#else
    static constexpr bool kReusesBlocks = true;
#endif

    explicit SampleBlockPool(std::string channelId = {}) : channelId_(std::move(channelId)) {}

    // A block to fill: its channel id the pool's, every other field empty,
    // its values real samples (none yet, but the storage of an earlier block
    // kept). The filler leaves the id as it is, so a block handed out again
    // still has it and is spared copying it for every block.
    std::shared_ptr<SampleBlock> take();

private:
    static constexpr std::size_t kKept = 3;
    std::string channelId_;
    std::array<std::shared_ptr<SampleBlock>, kKept> kept_;
    std::size_t next_ = 0; // where to look first, and what to replace when all are held
};

} // namespace tovrin
