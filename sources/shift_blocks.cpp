#include "sources/shift_blocks.h"

#include <unordered_map>

namespace tovrin {

namespace {

class BlockShifter {
public:
    explicit BlockShifter(double offsetSeconds) : offset_(offsetSeconds) {}

    SampleBlockPtr shifted(const SampleBlockPtr& block) {
        if (!block) {
            return nullptr;
        }
        if (const auto found = copies_.find(block.get()); found != copies_.end()) {
            return found->second;
        }
        auto copy = std::make_shared<SampleBlock>(*block);
        copy->timeAnchor = sampleTimestamp(*block, 0) + offset_;
        copy->companion = shifted(block->companion);
        copies_.emplace(block.get(), copy);
        return copy;
    }

private:
    double offset_;
    // Keyed by the incoming blocks, which the caller's batch keeps alive for
    // the whole call.
    std::unordered_map<const SampleBlock*, SampleBlockPtr> copies_;
};

} // namespace

void shiftBlocks(std::vector<SampleBlockPtr>& blocks, double offsetSeconds) {
    // The originals stay alive here until every element is replaced, so no
    // address in the map can be reused by a fresh copy during the call.
    const std::vector<SampleBlockPtr> originals = blocks;
    BlockShifter shifter(offsetSeconds);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        blocks[i] = shifter.shifted(originals[i]);
    }
}

} // namespace tovrin
