#pragma once

#include "core/butterworth_low_pass.h"
#include "core/channel_descriptor.h"
#include "core/channel_table.h"
#include "core/formula.h"
#include "core/input_cache.h"
#include "core/low_pass_channel.h"
#include "core/math_channel_definition.h"
#include "core/sample_block.h"
#include "core/sample_block_pool.h"
#include "core/scaled_block.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// The run-time record of one built calculated or filter channel.
struct DerivedChannel {
    MathChannelDefinition definition;
    Formula formula;                  // a filter's is compiled for validation only
    SampleRate rate;                  // the inputs' rate (a filter: the unfiltered rate)
    std::vector<std::string> inputIds; // in the order of the formula's input indices
    std::vector<InputCache> caches;    // one per input id; calculated channels only
    std::optional<std::uint64_t> nextIndex; // where the last window (calculated) or input block (filter) ended
    bool desynchronized = false;            // stale input dropped since the last window
    std::string notice;                     // shown with the channel's live status
    std::optional<ButterworthLowPass> lowPass; // engaged for a filter channel
    std::uint32_t pendingFlags = 0;            // filter: flags since the last kept sample
    // Filter: the output index after the last kept sample, so that input
    // repeating an index range never produces an output index twice.
    std::optional<std::uint64_t> nextOutputIndex;
};

// The calculated and filtered channels derived from the measured ones. Built
// from the channels and the definitions, it validates the definitions and
// publishes one descriptor per built channel behind the measured ones; then
// turns each batch of measured blocks into the derived channels' blocks.
// Has no lock: its owner serialises every call.
class MathChannels {
public:
    // Throws invalid_argument with the user's message for any definition it
    // refuses; the formula compiler's own messages pass through.
    MathChannels(std::vector<ChannelDescriptor> channels, const std::vector<MathChannelDefinition>& definitions);

    // The channel ids a definition refers to, in order of first reference.
    static std::vector<std::string> referencedInputs(const MathChannelDefinition& definition,
                                                     const ChannelTable& channels);

    // The derived blocks of one batch: per derived channel in build order, its
    // blocks in index order. Input blocks are the source's, before scaling.
    std::vector<SampleBlockPtr> process(const SampleBlockPtr* blocks, std::size_t count,
                                        const ChannelTable& channelTable);
    // The same, put into `derived` (emptied first), whose storage the caller
    // keeps from one batch to the next.
    void process(const SampleBlockPtr* blocks, std::size_t count, const ChannelTable& channelTable,
                 std::vector<SampleBlockPtr>& derived);

    // Filters one input block of a filter channel; empty when nothing is kept.
    static SampleBlockPtr filterBlock(DerivedChannel& channel, const SampleBlock& block,
                                      const ChannelDescriptor& input);

    // Clears every derived channel's run-time state (acquisition start).
    void reset();

    // The live notice of the derived channel with the descriptor's id.
    std::string notice(const ChannelDescriptor& channel) const;

    ChannelTable descriptors; // inputs, then one per built channel
    std::vector<DerivedChannel> channels;       // in build order

private:
    // The filter channels' results of one batch, gathered per channel.
    struct FilterBatch {
        void start(std::size_t channelCount);
        std::vector<bool> done;
        std::vector<std::vector<SampleBlockPtr>> outputs;
        std::vector<std::exception_ptr> failures;
        bool anyFailure = false; // some entry of failures is set
    };

    void filterGroup(std::size_t first, const SampleBlockPtr* blocks, std::size_t count,
                     const ChannelTable& channelTable);
    // The batch's blocks are the measured ones, then the derived ones made so
    // far (in result).
    void processCalculated(std::size_t c, const SampleBlockPtr* blocks, std::size_t count, std::size_t& validated,
                           const ChannelTable& channelTable, std::vector<SampleBlockPtr>& result);
    // The whole batch as one window read straight from the batch's blocks,
    // when that is what the input caches would make of it; false (nothing
    // done) otherwise.
    bool calculateWholeBlocks(std::size_t c, const SampleBlockPtr* blocks, const ChannelTable& channelTable,
                              std::vector<SampleBlockPtr>& result);
    // One window of a calculated channel over the input blocks in fronts_.
    void calculateWindow(std::size_t c, const AlignedWindow& window, std::vector<SampleBlockPtr>& result);
    // Fills the per-channel storage below once the channels are built.
    void prepareChannelStorage();
    // Finds where each input id stands in the table, once per table layout.
    void locateInputs(const ChannelTable& channelTable);
    // The descriptor of input id number `input` in the table; logic_error when
    // the table lacks it.
    const ChannelDescriptor& inputDescriptor(const ChannelTable& channelTable, std::size_t input) const;
    // Grows the per-input storage below to hold a channel's inputs; it only
    // ever grows, and is sized for every channel once they are built.
    void fitInputStorage(std::size_t inputCount);
    // Which input id each measured block of the batch carries.
    void routeBlocks(const SampleBlockPtr* blocks, std::size_t count);
    // The scaled form of input `j`'s front block of the window.
    const ScaledBlock& scaledFront(std::size_t j, const ChannelDescriptor& input);
    // The scaled form of the one block of input id number `input` in the batch.
    const ScaledBlock& soleScaled(std::size_t input, const SampleBlockPtr& block, const ChannelDescriptor& descriptor);

    // Working storage kept from batch to batch so that a batch of small
    // blocks does not pay for allocations: the filter results, one group of
    // filter channels, a calculated channel's input descriptors, and per
    // window per input its scaled front block
    // and the window's offset in it.
    FilterBatch filtered_;
    std::vector<std::size_t> groupMembers_;
    std::vector<LowPassChannelRun> groupRuns_;
    std::vector<SampleBlockPtr> groupOutputs_;
    std::vector<std::exception_ptr> groupFailures_;
    LowPassScratch lowPassScratch_;
    // Per channel, where its blocks of this batch lie in the result.
    struct OutputRange {
        std::size_t first = 0;
        std::size_t end = 0;
    };
    std::vector<OutputRange> outputRanges_;
    std::vector<const ChannelDescriptor*> inputDescriptors_;
    std::vector<const SampleBlockPtr*> fronts_; // per input the block the window starts in
    std::vector<const double*> inputColumns_;  // per input its values from the window's start
    std::vector<std::uint8_t> windowInvalid_;  // per sample of the window: an input unreadable
    std::vector<const ScaledBlock*> scaledInputs_;
    std::vector<std::uint64_t> offsets_;
    std::vector<double> times_; // the times of a window without a valid sample
    ScaledBlockCache scaled_; // the batch's blocks, scaled once for every channel

    // Worked out once for the built channels, so that a batch of small blocks
    // neither looks ids up nor compares them per channel: every id the
    // channels read, numbered; per channel the numbers of its inputs, the
    // earlier channel making each (if any), its output blocks' pool and its
    // input cache bound; the filter groups.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::string> inputIds_;
    // Every channel's inputs in one array, walked in build order batch after
    // batch: channel c's are those from firstInputs_[c] to firstInputs_[c + 1].
    struct ChannelInput {
        std::size_t number = 0;       // of its id in inputIds_
        std::size_t producer = kNone; // the earlier channel making it
    };
    std::vector<ChannelInput> channelInputs_;
    std::vector<std::size_t> firstInputs_;
    const ChannelInput* inputsOf(std::size_t c) const { return channelInputs_.data() + firstInputs_[c]; }
    std::vector<SampleBlockPool> outputPools_;
    std::vector<std::uint64_t> cacheLimits_;
    std::vector<std::vector<std::size_t>> filterGroups_; // per first filter channel of a group, its members
    // Per input id its position in the table of the layout below (kNone: absent).
    std::vector<std::size_t> inputPositions_;
    std::uint64_t locatedLayout_ = 0; // no table has layout 0
    // Per measured block of the batch, the number of its input id (kNone: no input's).
    std::vector<std::size_t> blockInputs_;
    // Per input id the position of its one block in the batch (kNone: none;
    // kSeveral: more than one), found once for every channel that reads it.
    static constexpr std::size_t kSeveral = kNone - 1;
    std::vector<std::size_t> soleBlocks_;
    // Per input id with one block in the batch, where that block lies.
    struct SoleSpan {
        std::uint64_t first = 0;
        std::uint64_t count = 0;
    };
    std::vector<SoleSpan> soleSpans_;
    // Per input id the scaled form of its one block, looked up once in the
    // batch for every channel that reads it (null until then).
    std::vector<const ScaledBlock*> soleScaled_;
    // Per input of the window being calculated, the number of the input id
    // whose one block is its front (kNone: a front from the caches).
    std::vector<std::size_t> frontInputs_;
};

} // namespace tovrin
