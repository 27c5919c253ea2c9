// The blocks of entries that statistics queries cut through, kept for the
// queries that follow: a window that moves a little at a time (a playing
// cursor's) cuts the same entries again and walks a slice of them without
// reading them again.
#include "recording/replay_archive.h"

#include <algorithm>

namespace tovrin::desktop {

SampleBlockPtr ReplayArchive::edgeBlock(const ReplayBlockEntry& entry) const {
    const EdgeBlockKey key{entry.blockLocation.frameOffset, entry.blockLocation.recordOffset, entry.derived};
    {
        const std::lock_guard lock(edgeBlocksMutex_);
        const auto found = std::find_if(edgeBlocks_.begin(), edgeBlocks_.end(),
                                        [&key](const auto& kept) { return kept.first == key; });
        if (found != edgeBlocks_.end()) {
            std::rotate(found, found + 1, edgeBlocks_.end());
            return edgeBlocks_.back().second;
        }
    }
    SampleBlockPtr block = loadBlock(entry);

    const std::lock_guard lock(edgeBlocksMutex_);
    edgeBlocks_.emplace_back(key, block);
    std::uint64_t kept = 0;
    for (const auto& [keptKey, keptBlock] : edgeBlocks_) {
        kept += keptBlock->sampleCount();
    }
    // The oldest go first; the block just read stays whatever its size.
    auto oldest = edgeBlocks_.begin();
    while ((kept > kEdgeBlockSamplesKept || edgeBlocks_.end() - oldest > std::ptrdiff_t(kEdgeBlocksKept)) &&
           oldest + 1 < edgeBlocks_.end()) {
        kept -= oldest->second->sampleCount();
        ++oldest;
    }
    edgeBlocks_.erase(edgeBlocks_.begin(), oldest);
    return block;
}

} // namespace tovrin::desktop
