#pragma once

#include "core/channel_descriptor.h"
#include "core/sample_block.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace tovrin {

// The engineering values of one input block, worked out once per batch and
// shared by every derived channel that reads the block: with sixteen
// calculated and sixteen filter channels over a few inputs, each block would
// otherwise be read and scaled many times over.
struct ScaledBlock {
    SampleBlockPtr block;                   // held, so its address is not reused while cached
    const ChannelDescriptor* channel = nullptr;
    RealSamples values;                     // applyScale of each readable sample's scale input
    std::vector<std::uint8_t> inputInvalid; // voltage-input scale: 1 where the scale input is not finite
    std::uint64_t readable = 0;             // samples whose scale input can be read; a shorter
                                            // companion ends it, and reading on throws
    bool mayBeOverRange = false;            // some readable sample is over range

    void fill(const SampleBlockPtr& source, const ChannelDescriptor& input);

    // sampleTimestamp of every sample of the block, worked out on first use
    // and shared by every calculated channel timed by this block. Only for a
    // block whose clock has already been checked over the samples used.
    const double* sampleTimes() const;

    // Checks the block's clock over samples first ... last as a checked
    // BlockClock does, throwing the same. A sample's time grows with its
    // index, so a range inside one already found good needs no new check.
    void checkClock(std::uint64_t first, std::uint64_t last) const;

private:
    mutable std::vector<double> times_; // a cache of what the block says, hence mutable
    mutable bool timed_ = false;
    mutable bool clockChecked_ = false; // over checkedFirst_ ... checkedLast_
    mutable std::uint64_t checkedFirst_ = 0;
    mutable std::uint64_t checkedLast_ = 0;
};

// The scaled blocks of one batch, looked up by block and channel.
class ScaledBlockCache {
public:
    // The scaled form of the block for the channel; the reference stays
    // valid until clear.
    const ScaledBlock& get(const SampleBlockPtr& block, const ChannelDescriptor& channel);

    // Lets go of every block; the storage is kept for the next batch.
    void clear();

private:
    std::deque<ScaledBlock> entries_; // a deque keeps references valid as it grows
    // The entries of this batch, in order: looked up for every window of
    // every calculated channel, which a walk over the deque made costly.
    std::vector<ScaledBlock*> inUse_;
};

} // namespace tovrin
