// The run-time side of MathChannels: turning each batch of measured blocks
// into the blocks of the calculated and filter channels.
#include "core/math_channels.h"

#include "core/block_sample_reader.h"
#include "core/low_pass_channel.h"
#include "core/steady_rate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

namespace tovrin {
namespace {

bool validSourceBlock(const SampleBlockPtr& block) {
    if (!block) {
        return false;
    }
    const std::uint64_t n = block->sampleCount();
    return n != 0 && n <= std::numeric_limits<std::uint64_t>::max() - block->firstIndex;
}

std::string invalidCountNotice(std::uint64_t count) {
    return "本段有" + std::to_string(count) + "个无效运算样本（除零/定义域/溢出），已断线";
}

} // namespace

void MathChannels::prepareChannelStorage() {
    if (outputPools_.size() == channels.size()) {
        return;
    }
    outputPools_.clear();
    outputPools_.reserve(channels.size());
    for (const DerivedChannel& channel : channels) {
        outputPools_.emplace_back(channel.definition.id);
    }
    inputIds_.clear();
    channelInputs_.clear();
    firstInputs_.assign(1, 0);
    cacheLimits_.assign(channels.size(), 0);
    for (std::size_t c = 0; c < channels.size(); ++c) {
        for (const std::string& id : channels[c].inputIds) {
            const auto known = std::find(inputIds_.begin(), inputIds_.end(), id);
            ChannelInput input{static_cast<std::size_t>(known - inputIds_.begin()), kNone};
            if (known == inputIds_.end()) {
                inputIds_.push_back(id);
            }
            for (std::size_t p = 0; p < c; ++p) {
                if (channels[p].definition.id == id) {
                    input.producer = p;
                }
            }
            channelInputs_.push_back(input);
        }
        firstInputs_.push_back(channelInputs_.size());
        cacheLimits_[c] = calculationCacheLimit(channels[c].rate);
        fitInputStorage(channels[c].inputIds.size());
    }
    locatedLayout_ = 0;
    blockInputs_.clear();
    // The filter channels of one input and rate run together; the group is
    // listed under its first channel.
    filterGroups_.assign(channels.size(), {});
    std::vector<bool> grouped(channels.size(), false);
    for (std::size_t first = 0; first < channels.size(); ++first) {
        if (!channels[first].lowPass || grouped[first]) {
            continue;
        }
        for (std::size_t c = first; c < channels.size(); ++c) {
            const DerivedChannel& channel = channels[c];
            if (channel.lowPass && !grouped[c] && channel.inputIds.front() == channels[first].inputIds.front() &&
                sameSampleRate(channel.rate, channels[first].rate)) {
                grouped[c] = true;
                filterGroups_[first].push_back(c);
            }
        }
    }
}

void MathChannels::locateInputs(const ChannelTable& channelTable) {
    if (channelTable.layout() == locatedLayout_) {
        return;
    }
    inputPositions_.assign(inputIds_.size(), kNone);
    for (std::size_t i = 0; i < inputIds_.size(); ++i) {
        inputPositions_[i] = channelTable.positionOf(inputIds_[i]).value_or(kNone);
    }
    locatedLayout_ = channelTable.layout();
}

const ChannelDescriptor& MathChannels::inputDescriptor(const ChannelTable& channelTable, std::size_t input) const {
    const std::size_t position = inputPositions_[input];
    if (position == kNone) {
        throw std::logic_error("Missing calculation input descriptor");
    }
    return channelTable[position];
}

void MathChannels::fitInputStorage(std::size_t inputCount) {
    if (fronts_.size() >= inputCount) {
        return;
    }
    inputDescriptors_.resize(inputCount);
    fronts_.resize(inputCount);
    inputColumns_.resize(inputCount);
    scaledInputs_.resize(inputCount);
    frontInputs_.resize(inputCount);
    offsets_.resize(inputCount);
}

void MathChannels::routeBlocks(const SampleBlockPtr* blocks, std::size_t count) {
    // A source sends its channels in the same order batch after batch: the
    // id a position carried last time is tried first.
    blockInputs_.resize(count, kNone);
    soleBlocks_.assign(inputIds_.size(), kNone);
    soleScaled_.assign(inputIds_.size(), nullptr);
    for (std::size_t b = 0; b < count; ++b) {
        std::size_t& input = blockInputs_[b];
        if (!blocks[b]) {
            input = kNone;
            continue;
        }
        const std::string& id = blocks[b]->channelId;
        if (input == kNone || inputIds_[input] != id) {
            const auto found = std::find(inputIds_.begin(), inputIds_.end(), id);
            input = found == inputIds_.end() ? kNone : static_cast<std::size_t>(found - inputIds_.begin());
        }
        if (input != kNone) {
            soleBlocks_[input] = soleBlocks_[input] == kNone ? b : kSeveral;
        }
    }
    // Where each sole block lies, read once for every channel that checks it.
    soleSpans_.resize(inputIds_.size());
    for (std::size_t input = 0; input < inputIds_.size(); ++input) {
        const std::size_t sole = soleBlocks_[input];
        if (sole != kNone && sole != kSeveral) {
            soleSpans_[input] = SoleSpan{blocks[sole]->firstIndex, blocks[sole]->sampleCount()};
        }
    }
}

const ScaledBlock& MathChannels::soleScaled(std::size_t input, const SampleBlockPtr& block,
                                            const ChannelDescriptor& descriptor) {
    const ScaledBlock*& scaled = soleScaled_[input];
    if (!scaled) {
        scaled = &scaled_.get(block, descriptor);
    }
    return *scaled;
}

const ScaledBlock& MathChannels::scaledFront(std::size_t j, const ChannelDescriptor& input) {
    const std::size_t number = frontInputs_[j];
    return number != kNone ? soleScaled(number, *fronts_[j], input) : scaled_.get(*fronts_[j], input);
}

std::vector<SampleBlockPtr> MathChannels::process(const SampleBlockPtr* blocks, std::size_t count,
                                                  const ChannelTable& channelTable) {
    std::vector<SampleBlockPtr> result;
    result.reserve(2 * channels.size());
    process(blocks, count, channelTable, result);
    return result;
}

void MathChannels::process(const SampleBlockPtr* blocks, std::size_t count, const ChannelTable& channelTable,
                           std::vector<SampleBlockPtr>& result) {
    result.clear();
    prepareChannelStorage();
    locateInputs(channelTable);
    routeBlocks(blocks, count);
    FilterBatch& filtered = filtered_;
    filtered.start(channels.size());
    outputRanges_.assign(channels.size(), OutputRange{});
    // Let go of this batch's scaled blocks however the batch ends.
    struct ReleaseBatch {
        ScaledBlockCache& cache;
        ~ReleaseBatch() { cache.clear(); }
    } release{scaled_};
    // The measured blocks, then each derived channel's blocks as they are
    // made, are read by the calculated channels; this many of them are known
    // to be valid.
    std::size_t validated = 0;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        DerivedChannel& channel = channels[c];
        const std::size_t firstOutput = result.size();
        if (channel.lowPass) {
            if (!filtered.done[c]) {
                filterGroup(c, blocks, count, channelTable);
            }
            if (filtered.failures[c]) {
                std::rethrow_exception(filtered.failures[c]);
            }
            for (SampleBlockPtr& out : filtered.outputs[c]) {
                result.push_back(std::move(out));
            }
        } else {
            processCalculated(c, blocks, count, validated, channelTable, result);
        }
        outputRanges_[c] = OutputRange{firstOutput, result.size()};
    }
}

// Filters the batch for the filter channel `first` together with the later
// filter channels of the same input. Each filter only ever reads measured
// blocks of its own input, so filtering them together changes nothing but
// speed; their blocks still join the result in build order, and a failure is
// raised only when its channel's turn comes.
void MathChannels::FilterBatch::start(std::size_t channelCount) {
    done.assign(channelCount, false);
    outputs.resize(channelCount);
    for (std::vector<SampleBlockPtr>& blocks : outputs) {
        blocks.clear();
    }
    // Failures are rare: the entries are cleared only when one was set.
    if (failures.size() != channelCount) {
        failures.assign(channelCount, nullptr);
    } else if (anyFailure) {
        std::fill(failures.begin(), failures.end(), nullptr);
    }
    anyFailure = false;
}

void MathChannels::filterGroup(std::size_t first, const SampleBlockPtr* blocks, std::size_t count,
                               const ChannelTable& channelTable) {
    FilterBatch& filtered = filtered_;
    const std::size_t inputNumber = inputsOf(first)->number;
    const ChannelDescriptor& input = inputDescriptor(channelTable, inputNumber);
    std::vector<std::size_t>& members = groupMembers_;
    std::vector<LowPassChannelRun>& runs = groupRuns_;
    members.clear();
    runs.clear();
    for (const std::size_t c : filterGroups_[first]) {
        DerivedChannel& channel = channels[c];
        filtered.done[c] = true;
        members.push_back(c);
        runs.push_back(LowPassChannelRun{
            LowPassChannelSpec{channel.definition.id, channel.rate, channel.definition.lowPass->divisor},
            LowPassChannelState{*channel.lowPass, channel.nextIndex, channel.nextOutputIndex, channel.pendingFlags,
                                channel.notice},
            &outputPools_[c]});
    }
    std::vector<SampleBlockPtr>& outputs = groupOutputs_;
    std::vector<std::exception_ptr>& failures = groupFailures_;
    outputs.assign(members.size(), nullptr);
    failures.assign(members.size(), nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        const SampleBlockPtr& block = blocks[i];
        if (blockInputs_[i] != inputNumber || block->sampleCount() == 0) {
            continue;
        }
        try {
            const ScaledBlock& scaled =
                soleBlocks_[inputNumber] == i ? soleScaled(inputNumber, block, input) : scaled_.get(block, input);
            lowPassChannelBlocks(runs, scaled, input, outputs, failures, lowPassScratch_);
        } catch (...) {
            for (std::size_t m = 0; m < members.size(); ++m) {
                filtered.failures[members[m]] = std::current_exception();
            }
            filtered.anyFailure = true;
            return;
        }
        bool anyFailed = false;
        for (std::size_t m = 0; m < members.size(); ++m) {
            if (failures[m]) {
                filtered.failures[members[m]] = failures[m];
                filtered.anyFailure = true;
                anyFailed = true;
            } else if (outputs[m]) {
                filtered.outputs[members[m]].push_back(std::move(outputs[m]));
            }
        }
        if (anyFailed) {
            // A failed channel stops here, as it would have on its own; the
            // others go on.
            std::vector<std::size_t> goOn;
            std::vector<LowPassChannelRun> goOnRuns;
            for (std::size_t m = 0; m < members.size(); ++m) {
                if (!failures[m]) {
                    goOn.push_back(members[m]);
                    goOnRuns.push_back(runs[m]);
                }
            }
            members = std::move(goOn);
            runs = std::move(goOnRuns);
            failures.assign(members.size(), nullptr);
            outputs.assign(members.size(), nullptr);
        }
        // Otherwise every output was moved on above: all are empty again.
    }
}

SampleBlockPtr MathChannels::filterBlock(DerivedChannel& channel, const SampleBlock& block,
                                         const ChannelDescriptor& input) {
    return lowPassChannelBlock(
        LowPassChannelSpec{channel.definition.id, channel.rate, channel.definition.lowPass->divisor},
        LowPassChannelState{*channel.lowPass, channel.nextIndex, channel.nextOutputIndex, channel.pendingFlags,
                            channel.notice},
        // The caller keeps the block alive for the call; the pointer does not own it.
        SampleBlockPtr(SampleBlockPtr(), &block), input);
}

void MathChannels::processCalculated(std::size_t c, const SampleBlockPtr* blocks, std::size_t count,
                                     std::size_t& validated, const ChannelTable& channelTable,
                                     std::vector<SampleBlockPtr>& result) {
    DerivedChannel& channel = channels[c];
    // Every block of the batch must be valid, used or not. A block stays what
    // it is, so each is checked once per batch.
    for (; validated < count + result.size(); ++validated) {
        if (!validSourceBlock(validated < count ? blocks[validated] : result[validated - count])) {
            throw std::runtime_error("Invalid calculation source block");
        }
    }
    const std::size_t inputCount = channel.inputIds.size();
    if (calculateWholeBlocks(c, blocks, channelTable, result)) {
        return;
    }
    // A measured input's blocks are those routed to its id; a derived
    // input's are those its channel made in this batch.
    for (std::size_t j = 0; j < inputCount; ++j) {
        const std::size_t number = inputsOf(c)[j].number;
        for (std::size_t b = 0; b < count; ++b) {
            if (blockInputs_[b] == number) {
                channel.caches[j].blocks.push_back(blocks[b]);
            }
        }
        const std::size_t producer = inputsOf(c)[j].producer;
        if (producer != kNone) {
            const OutputRange& made = outputRanges_[producer];
            for (std::size_t b = made.first; b < made.end; ++b) {
                channel.caches[j].blocks.push_back(result[b]);
            }
        }
    }
    for (std::size_t j = 0; j < inputCount; ++j) {
        inputDescriptors_[j] = &inputDescriptor(channelTable, inputsOf(c)[j].number);
    }
    while (const auto window = nextAlignedWindow(channel.caches, channel.rate, channel.nextIndex,
                                                 channel.desynchronized)) {
        for (std::size_t j = 0; j < inputCount; ++j) {
            fronts_[j] = &channel.caches[j].blocks.front();
            frontInputs_[j] = kNone;
        }
        calculateWindow(c, *window, result);
        consumeThrough(channel.caches, window->end);
    }

    if (boundInputCaches(channel.caches, cacheLimits_[c])) {
        channel.desynchronized = true;
        channel.notice = "输入未同步，已丢弃过期运算缓存并标记缺口";
    }
}

bool MathChannels::calculateWholeBlocks(std::size_t c, const SampleBlockPtr* blocks, const ChannelTable& channelTable,
                                        std::vector<SampleBlockPtr>& result) {
    // The usual batch: nothing waits in the caches and each input, a measured
    // one, brings one block, all over the same index range that follows what
    // was made. The caches would take each block, make it the one window and
    // let it go again; the blocks are read where they are instead. Anything
    // else takes the caches' way, which also raises their errors. Every check
    // comes before anything but working storage is written, in one walk over
    // the inputs.
    DerivedChannel& channel = channels[c];
    const std::size_t inputCount = channel.inputIds.size();
    if (inputCount == 0) {
        return false;
    }
    const ChannelInput* inputs = inputsOf(c);
    AlignedWindow window{};
    std::uint64_t length = 0;
    for (std::size_t j = 0; j < inputCount; ++j) {
        const std::size_t number = inputs[j].number;
        const std::size_t position = inputPositions_[number];
        if (!channel.caches[j].blocks.empty() || inputs[j].producer != kNone || position == kNone) {
            return false;
        }
        const std::size_t sole = soleBlocks_[number];
        if (sole == kNone || sole == kSeveral) {
            return false;
        }
        const SampleBlock& block = *blocks[sole];
        const SoleSpan& span = soleSpans_[number];
        if (!sameSteadyRate(block.rate, channel.rate)) {
            return false;
        }
        if (j == 0) {
            window.start = span.first;
            length = span.count;
        } else if (span.first != window.start || span.count != length) {
            return false;
        }
        window.flags |= block.flags;
        fronts_[j] = &blocks[sole];
        frontInputs_[j] = number;
        inputDescriptors_[j] = &channelTable[position];
    }
    window.end = window.start + length;
    window.startsAtGap = (window.flags & SampleFlags::gap) != 0;
    if (channel.nextIndex && window.start < *channel.nextIndex) {
        return false;
    }
    try {
        calculateWindow(c, window, result);
    } catch (...) {
        // A window that fails leaves its blocks waiting, as the caches would.
        for (std::size_t j = 0; j < inputCount; ++j) {
            channel.caches[j].blocks.push_back(*fronts_[j]);
        }
        throw;
    }
    return true;
}

void MathChannels::calculateWindow(std::size_t c, const AlignedWindow& window, std::vector<SampleBlockPtr>& result) {
    DerivedChannel& channel = channels[c];
    const std::size_t inputCount = channel.inputIds.size();
    const std::vector<const ChannelDescriptor*>& inputs = inputDescriptors_;
    const std::uint64_t start = window.start;
    const std::uint64_t end = window.end;
    const bool discontinuous = channel.desynchronized || (channel.nextIndex && *channel.nextIndex != start);
    if (discontinuous || window.startsAtGap) {
        channel.formula.reset();
    }
    const SampleBlock& timing = **fronts_.front();
    const std::size_t length = static_cast<std::size_t>(end - start);
    // Per input its scaled front block and the window's offset in it. A
    // front whose companion ends inside the window stops the loop there.
    std::size_t readable = length;
    for (std::size_t j = 0; j < inputCount; ++j) {
        const SampleBlockPtr& front = *fronts_[j];
        const ScaledBlock& scaled = scaledFront(j, *inputs[j]);
        const std::uint64_t offset = start - front->firstIndex;
        scaledInputs_[j] = &scaled;
        offsets_[j] = offset;
        const std::uint64_t available = scaled.readable > offset ? scaled.readable - offset : 0;
        readable = static_cast<std::size_t>(std::min<std::uint64_t>(readable, available));
    }
    bool overRange = false;
    for (std::size_t j = 0; j < inputCount && !overRange; ++j) {
        const ScaledBlock& scaled = *scaledInputs_[j];
        overRange = scaled.mayBeOverRange &&
                    BlockSampleReader(*scaled.block, *inputs[j]).anyOverRange(offsets_[j], offsets_[j] + readable);
    }
    // A sample whose voltage input could not be read is invalid.
    const std::uint8_t* invalid = nullptr;
    for (std::size_t j = 0; j < inputCount; ++j) {
        const ScaledBlock& scaled = *scaledInputs_[j];
        inputColumns_[j] = scaled.values.data() + offsets_[j];
        if (scaled.inputInvalid.empty()) {
            continue;
        }
        if (!invalid) {
            windowInvalid_.assign(readable, 0);
            invalid = windowInvalid_.data();
        }
        const std::uint8_t* marks = scaled.inputInvalid.data() + offsets_[j];
        for (std::size_t k = 0; k < readable; ++k) {
            windowInvalid_[k] |= marks[k];
        }
    }
    std::size_t firstValid = 0;
    while (invalid && firstValid < readable && invalid[firstValid] != 0) {
        ++firstValid;
    }
    // The clock checks its range on first use, as the first evaluated
    // sample's time would; an invalid sample has no time. The times
    // themselves come from the timing block, worked out once per batch.
    const std::uint64_t timingOffset = start - timing.firstIndex;
    const double* times = nullptr;
    if (firstValid < readable) {
        if (firstValid != 0) {
            channel.formula.reset(); // as the invalid samples ahead of the first time did
        }
        scaledInputs_.front()->checkClock(timingOffset + firstValid, timingOffset + length - 1);
        times = scaledInputs_.front()->sampleTimes() + timingOffset;
    } else {
        times_.assign(readable, 0.0); // every sample is invalid and none is timed
        times = times_.data();
    }
    std::shared_ptr<SampleBlock> out = outputPools_[c].take();
    RealSamples& values = std::get<RealSamples>(out->values);
    values.resize(readable);
    // Every result is finite or NaN; the formula counts the NaNs as it
    // writes them, sparing a pass that reads the block back.
    const std::uint64_t invalidCount = channel.formula.evaluateRun(inputColumns_.data(), inputCount, times,
                                                                   invalid, readable, values.data());
    if (readable < length) {
        // Reading the sample where a companion ends fails as it would
        // from the block itself.
        for (std::size_t j = 0; j < inputCount; ++j) {
            BlockSampleReader(*scaledInputs_[j]->block, *inputs[j]).scaleInput(offsets_[j] + readable);
        }
    }

    out->firstIndex = start;
    out->rate = channel.rate;
    out->flags = window.flags | (invalidCount != 0 ? SampleFlags::invalidValue : 0u) |
                 (overRange ? SampleFlags::overRange : 0u) | (discontinuous ? SampleFlags::gap : 0u);
    if (timing.timeAnchor) {
        out->timeAnchor = sampleTimestamp(timing, start - timing.firstIndex);
    }
    out->deviceTimeMs = timing.deviceTimeMs;
    out->samplePeriod = timing.samplePeriod;
    result.push_back(std::move(out));

    if (invalidCount != 0) {
        channel.notice = invalidCountNotice(invalidCount);
    } else {
        channel.notice.clear();
    }
    channel.nextIndex = end;
    channel.desynchronized = false;
}

void MathChannels::reset() {
    for (DerivedChannel& channel : channels) {
        channel.formula.reset();
        if (channel.lowPass) {
            channel.lowPass->primed = false;
        }
        channel.pendingFlags = 0;
        for (InputCache& cache : channel.caches) {
            cache.blocks.clear();
            cache.consumed = 0;
        }
        channel.nextIndex.reset();
        channel.nextOutputIndex.reset();
        channel.desynchronized = false;
        channel.notice.clear();
    }
}

std::string MathChannels::notice(const ChannelDescriptor& channel) const {
    for (const DerivedChannel& derived : channels) {
        if (derived.definition.id == channel.id) {
            return derived.notice;
        }
    }
    return {};
}

} // namespace tovrin
