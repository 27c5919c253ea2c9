#include "recording/replay_index.h"

#include "core/translation.h"
#include "core/value_lanes.h"
#include "recording/replay_block_summary.h"
#include "recording/replay_sample_walk.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace tovrin::desktop {
namespace {

[[noreturn]] void throwMismatch() { throw std::runtime_error("Recorded blocks do not match metadata"); }

// Whether a descriptor can serve as the recorded or derived voltage of a
// voltage-input channel. The table need not be one of chopped conversion:
// firmware before chop selection records rate-matched tables, and the
// derivation itself refuses a table of another rate.
bool isUsableVoltageChannel(const ChannelDescriptor& candidate, const ChannelDescriptor& channel) {
    return candidate.id == channel.id + kVoltageChannelSuffix && candidate.deviceCalculated &&
           candidate.deviceElectrical.has_value() && sameSampleRate(candidate.rate, channel.rate);
}

// NaN is allowed only where a calculated channel marked the block as holding
// invalid values; an infinity never is.
void checkFiniteValues(const SampleBlock& block, const ChannelDescriptor& channel) {
    const auto* values = std::get_if<RealSamples>(&block.values);
    if (values == nullptr) {
        return;
    }
    // Looked for over the whole block without stopping, so that the common
    // block of finite values is checked in lanes.
    const bool nanAllowed = channel.calculated && (block.flags & SampleFlags::invalidValue) != 0;
    constexpr double largest = std::numeric_limits<double>::max();
    bool refused = false;
    if (nanAllowed) {
        for (const double v : *values) {
            refused |= std::fabs(v) > largest; // an infinity; NaN fails the comparison
        }
    } else {
        for (const double v : *values) {
            refused |= !(std::fabs(v) <= largest);
        }
    }
    if (refused) {
        throw std::runtime_error("Non-finite recorded sample");
    }
}

} // namespace

ReplayTiming replayTiming(const SampleBlock& block, std::uint64_t channelFirstSampleIndex) {
    return ReplayTiming{block.timeAnchor, block.samplePeriod, block.firstIndex, sampleRateHz(block.rate),
                        channelFirstSampleIndex};
}

SampleBlockPtr withVoltageCompanion(const SampleBlock& block, SampleBlockPtr companion) {
    auto copy = std::make_shared<SampleBlock>(block);
    copy->companion = std::move(companion);
    return copy;
}

bool ReplayIndex::resolveChannels(const std::string& metadata, const RecordingMetadataParser& parser) {
    if (!parser || !descriptors_.empty()) {
        return false;
    }
    descriptors_ = parser(metadata);
    for (std::size_t i = 0; i < descriptors_.size(); ++i) {
        channels_[descriptors_[i].id].descriptorIndex = i;
    }
    for (const ChannelDescriptor& channel : descriptors_) {
        if (!channel.scale.voltageInput) {
            continue;
        }
        bool found = false;
        for (const ChannelDescriptor& candidate : descriptors_) {
            if (isUsableVoltageChannel(candidate, channel)) {
                found = true;
                break;
            }
        }
        if (!found) {
            throw std::runtime_error(trStdString("记录缺少对应的固件校准电压通道"));
        }
    }
    return true;
}

void ReplayIndex::appendBlock(const RecordingLocation& blockLocation, const RecordingLocation& companionLocation,
                              const SampleBlockPtr& block, bool derived, std::uint32_t records) {
    Admitted admitted = admit({blockLocation, companionLocation, block, derived, records});
    summariseAndCommit(admitted);
}

void ReplayIndex::appendBlocks(const std::vector<ReplayBlockAppend>& blocks) {
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const ReplayBlockAppend& append = blocks[k];
        if (k + 1 < blocks.size() && append.block->companion &&
            blocks[k + 1].block == append.block->companion &&
            append.block->channelId != append.block->companion->channelId) {
            appendWithCompanion(append, blocks[k + 1]);
            ++k;
        } else {
            appendBlock(append.blockLocation, append.companionLocation, append.block, append.derived,
                        append.records);
        }
    }
}

std::uint64_t ReplayIndex::Admitted::channelFirstSampleIndex() const {
    return channel->firstSampleIndex.value_or(block->firstIndex);
}

ReplayIndex::Admitted ReplayIndex::admit(const ReplayBlockAppend& append) {
    const SampleBlock& block = *append.block;
    ReplayChannelIndex* channel = find(block.channelId);
    if (channel == nullptr) {
        throwMismatch();
    }
    const ChannelDescriptor& descriptor = descriptorOf(*channel);
    if (!sameSampleRate(block.rate, descriptor.rate)) {
        throwMismatch();
    }
    const std::uint64_t n = block.sampleCount();
    if (block.firstIndex > std::numeric_limits<std::uint64_t>::max() - n ||
        (channel->nextSampleIndex && block.firstIndex < *channel->nextSampleIndex)) {
        throw std::runtime_error("Recorded sample index is invalid");
    }
    // Where the scale's input is the block's own values, the summary finds
    // every one finite on its way, and only a block it did not find so is
    // checked again (commit); any other block is checked first.
    if (descriptor.scale.voltageInput) {
        checkFiniteValues(block, descriptor);
    }
    const bool gap = (channel->nextSampleIndex && *channel->nextSampleIndex != block.firstIndex) ||
                     (block.flags & SampleFlags::gap) != 0;
    Admitted admitted;
    admitted.block = &block;
    admitted.channel = channel;
    admitted.descriptor = &descriptor;
    admitted.gapMark = channel->gapPending || gap;
    ReplayBlockEntry& entry = admitted.entry;
    entry.blockLocation = append.blockLocation;
    entry.companionLocation = append.companionLocation;
    entry.records = append.records;
    entry.derived = append.derived;
    entry.statisticsValid = true;
    return admitted;
}

void ReplayIndex::commit(Admitted& admitted, bool allFinite) {
    const SampleBlock& block = *admitted.block;
    ReplayChannelIndex& channel = *admitted.channel;
    if (!admitted.descriptor->scale.voltageInput && !allFinite) {
        checkFiniteValues(block, *admitted.descriptor);
    }
    if (!channel.firstSampleIndex) {
        channel.firstSampleIndex = block.firstIndex;
    }
    channel.gapPending = admitted.gapMark;
    channel.nextSampleIndex = block.firstIndex + block.sampleCount();
    mergeEntry(channel, admitted.entry);
}

// Mean and spread come from the finite values kept aside, in two passes (the
// mean, then the squares about it).
void ReplayIndex::summariseAndCommit(Admitted& admitted) {
    ReplayBlockSummary summary(*admitted.block, *admitted.descriptor, admitted.gapMark, finiteValues_);
    if (!summary.readable()) {
        // A companion shorter than its block: the walk reads as far as it can and fails as it always has.
        walkReplayPoints(*admitted.block, *admitted.descriptor, admitted.channelFirstSampleIndex(),
                         admitted.gapMark, [](const SeriesPoint&, std::uint64_t, double) {});
        commit(admitted, false);
        return;
    }
    while (summary.stretchesLeft()) {
        summary.nextStretch();
    }
    ReplayBlockEntry& entry = admitted.entry;
    const bool allFinite = summary.finish(admitted.channelFirstSampleIndex(), entry);
    admitted.gapMark = summary.gapMark();
    if (entry.count != 0) {
        entry.m2 = laneSquaredDeviationsOf(summary.finiteValues(), entry.count, entry.mean);
    }
    commit(admitted, allFinite);
}

// A block and the voltage companion that follows it, summarised stretch by
// stretch in turn and their spreads side by side; each entry is the same as
// alone. The companion's channel is another, so neither summary sees the
// other's changes, and the block is indexed before the companion is checked
// further, as one after the other would.
void ReplayIndex::appendWithCompanion(const ReplayBlockAppend& block, const ReplayBlockAppend& companion) {
    Admitted first = admit(block);
    Admitted second;
    try {
        second = admit(companion);
    } catch (...) {
        summariseAndCommit(first);
        throw;
    }
    ReplayBlockSummary one(*first.block, *first.descriptor, first.gapMark, finiteValues_);
    ReplayBlockSummary other(*second.block, *second.descriptor, second.gapMark, companionFiniteValues_);
    if (!one.readable() || !other.readable()) {
        summariseAndCommit(first);
        summariseAndCommit(second);
        return;
    }
    while (one.stretchesLeft() || other.stretchesLeft()) {
        if (one.stretchesLeft()) {
            one.nextStretch();
        }
        if (other.stretchesLeft()) {
            other.nextStretch();
        }
    }
    const bool firstFinite = one.finish(first.channelFirstSampleIndex(), first.entry);
    const bool secondFinite = other.finish(second.channelFirstSampleIndex(), second.entry);
    first.gapMark = one.gapMark();
    second.gapMark = other.gapMark();
    const SquaredDeviations spreads =
        laneSquaredDeviationsOfTwo(one.finiteValues(), first.entry.count, first.entry.mean,
                                   other.finiteValues(), second.entry.count, second.entry.mean);
    first.entry.m2 = first.entry.count != 0 ? spreads.first : 0.0;
    second.entry.m2 = second.entry.count != 0 ? spreads.second : 0.0;
    commit(first, firstFinite);
    commit(second, secondFinite);
}

void ReplayIndex::mergeEntry(ReplayChannelIndex& channel, const ReplayBlockEntry& entry) {
    if (entry.count == 0) {
        return;
    }
    if (!channel.first) {
        channel.first = entry.first;
        channel.minimum = entry.minimum.value;
        channel.maximum = entry.maximum.value;
    }
    channel.last = entry.last;
    if (entry.minimum.value < channel.minimum) {
        channel.minimum = entry.minimum.value;
    }
    if (entry.maximum.value > channel.maximum) {
        channel.maximum = entry.maximum.value;
    }
    channel.overRange = channel.overRange || entry.overRange;
    channel.entries.push_back(entry);
    channel.extremes.entryAppended(channel.entries);
}

ReplayChannelIndex* ReplayIndex::find(const std::string& id) {
    const auto it = channels_.find(id);
    return it == channels_.end() ? nullptr : &it->second;
}

const ReplayChannelIndex* ReplayIndex::find(const std::string& id) const {
    const auto it = channels_.find(id);
    return it == channels_.end() ? nullptr : &it->second;
}

const ChannelDescriptor* ReplayIndex::descriptorOf(const std::string& id) const {
    const ReplayChannelIndex* channel = find(id);
    return channel == nullptr ? nullptr : &descriptors_[channel->descriptorIndex];
}

const ChannelDescriptor* ReplayIndex::voltageChannelOf(const std::string& id) const {
    const ChannelDescriptor* voltage = descriptorOf(id + kVoltageChannelSuffix);
    if (voltage == nullptr || !voltage->deviceCalculated || !voltage->deviceElectrical) {
        return nullptr;
    }
    return voltage;
}

} // namespace tovrin::desktop
