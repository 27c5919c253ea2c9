#include "recording/replay_index.h"

#include "core/translation.h"
#include "recording/replay_sample_walk.h"

#include <cmath>
#include <limits>
#include <stdexcept>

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
    const bool nanAllowed = channel.calculated && (block.flags & SampleFlags::invalidValue) != 0;
    for (const double v : *values) {
        if (!std::isfinite(v) && (std::isinf(v) || !nanAllowed)) {
            throw std::runtime_error("Non-finite recorded sample");
        }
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
                              const SampleBlockPtr& blockPointer, bool derived, std::uint32_t records) {
    const SampleBlock& block = *blockPointer;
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
    checkFiniteValues(block, descriptor);

    if (!channel->firstSampleIndex) {
        channel->firstSampleIndex = block.firstIndex;
    }
    const bool gap = (channel->nextSampleIndex && *channel->nextSampleIndex != block.firstIndex) ||
                     (block.flags & SampleFlags::gap) != 0;
    channel->gapPending = channel->gapPending || gap;
    channel->nextSampleIndex = block.firstIndex + n;

    ReplayBlockEntry entry;
    entry.blockLocation = blockLocation;
    entry.companionLocation = companionLocation;
    entry.records = records;
    entry.derived = derived;
    entry.statisticsValid = true;
    walkReplayPoints(block, descriptor, *channel->firstSampleIndex, channel->gapPending,
                     [&entry](const SeriesPoint& point, std::uint64_t, double) {
                         if (entry.count == 0) {
                             entry.first = entry.minimum = entry.maximum = point;
                         } else if (point.value < entry.minimum.value) {
                             entry.minimum = point;
                         } else if (point.value > entry.maximum.value) {
                             entry.maximum = point;
                         }
                         entry.last = point;
                         entry.hasGap = entry.hasGap || point.gap != 0;
                         entry.overRange = entry.overRange || point.overRange != 0;
                         entry.count += 1;
                         const double d = point.value - entry.mean;
                         entry.mean += d / static_cast<double>(entry.count);
                         entry.m2 = std::fma(d, point.value - entry.mean, entry.m2);
                     });
    mergeEntry(*channel, entry);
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
