#pragma once

#include "core/butterworth_low_pass.h"
#include "core/low_pass_bank.h"
#include "core/channel_descriptor.h"
#include "core/sample_block.h"
#include "core/sample_block_pool.h"
#include "core/scaled_block.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <vector>
#include <string>

namespace tovrin {

// What a filter channel carries from one input block to the next; the fields
// live in the channel's own run-time record and are borrowed here.
struct LowPassChannelState {
    ButterworthLowPass& lowPass;
    std::optional<std::uint64_t>& nextIndex;       // input index where the last block ended
    std::optional<std::uint64_t>& nextOutputIndex; // output index after the last kept sample
    std::uint32_t& pendingFlags;                   // flags since the last kept sample
    std::string& notice;
};

// The fixed description of a filter channel.
struct LowPassChannelSpec {
    const std::string& outputId;
    const SampleRate& rate;  // the unfiltered input's rate
    std::uint32_t divisor;   // keep input indices that are multiples of it
};

// One filter channel of a group filtered together. Its output blocks come
// from pool when there is one, a pool made for the channel (its output id).
struct LowPassChannelRun {
    LowPassChannelSpec spec;
    LowPassChannelState state;
    SampleBlockPool* pool = nullptr;
};

// The rate with its denominator multiplied by the divisor (4800/1 keeping
// every fourth sample is 4800/4); reduced first only where the product would
// not fit. The divisor is not zero.
SampleRate decimatedRate(SampleRate rate, std::uint64_t divisor);

// Filters one input block and keeps every divisor-th sample by absolute
// index, so output index k always stands for input index k * divisor. The
// filter restarts at a gap, at a block that does not continue the previous one
// and after an invalid sample. Kept samples whose output index was already
// produced (the input repeated an index range) are left out, so output indices
// never go backwards; the gap flag then moves to the next kept sample.
// Returns an empty pointer when nothing is kept. runtime_error "Filter input
// rate changed" or "Invalid filter source block".
SampleBlockPtr lowPassChannelBlock(const LowPassChannelSpec& spec, LowPassChannelState state,
                                   const SampleBlockPtr& block, const ChannelDescriptor& input);

// The same for several filter channels of one input and rate at once, from
// the block's scaled values, so the independent filters overlap. Refusals of
// the block throw before any channel changes; outputs[k] receives channel k's
// block (or an empty pointer), and a failure of channel k alone is stored in
// failures[k].
// scratch is working storage only, kept by the caller so that small blocks
// do not pay for allocating it every time.
// What one channel gathers while a block is filtered.
struct LowPassKeptSamples {
    std::shared_ptr<SampleBlock> block; // the output block being filled
    std::uint32_t flags = 0;
    std::optional<std::uint64_t> firstOffset;
    std::uint64_t nextOffset = 0; // offset of the next index that is a multiple of the divisor
    // A kept sample's output index was found to be new: the later ones, with
    // higher indices, are new as well and need no division to tell.
    bool pastProduced = false;
};
struct LowPassScratch {
    std::vector<LowPassKeptSamples> kept;
    std::vector<ButterworthLowPass*> filters;
    LowPassBank bank;
    std::vector<double> stepped;
    std::vector<std::uint8_t> marks;
};
void lowPassChannelBlocks(std::span<LowPassChannelRun> runs, const ScaledBlock& scaled,
                          const ChannelDescriptor& input, std::span<SampleBlockPtr> outputs,
                          std::span<std::exception_ptr> failures, LowPassScratch& scratch);

} // namespace tovrin
