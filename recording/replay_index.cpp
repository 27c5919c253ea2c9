#include "recording/replay_index.h"

#include "core/block_sample_reader.h"
#include "core/translation.h"
#include "core/value_lanes.h"
#include "recording/replay_sample_walk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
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
    // Where the scale's input is the block's own values, the summary finds
    // every one finite on its way, and only a block it did not find so is
    // checked again; any other block is checked first.
    const bool valuesAreInputs = !descriptor.scale.voltageInput;
    if (!valuesAreInputs) {
        checkFiniteValues(block, descriptor);
    }
    const bool gap = (channel->nextSampleIndex && *channel->nextSampleIndex != block.firstIndex) ||
                     (block.flags & SampleFlags::gap) != 0;
    bool gapMark = channel->gapPending || gap;
    ReplayBlockEntry entry;
    entry.blockLocation = blockLocation;
    entry.companionLocation = companionLocation;
    entry.records = records;
    entry.derived = derived;
    entry.statisticsValid = true;
    const bool allFinite =
        summariseBlock(block, descriptor, channel->firstSampleIndex.value_or(block.firstIndex), gapMark, entry);
    if (valuesAreInputs && !allFinite) {
        checkFiniteValues(block, descriptor);
    }

    if (!channel->firstSampleIndex) {
        channel->firstSampleIndex = block.firstIndex;
    }
    channel->gapPending = gapMark;
    channel->nextSampleIndex = block.firstIndex + n;
    mergeEntry(*channel, entry);
}

// Every sample is looked at once, by columns: the scale's and the range's
// rules are chosen once per block, and the points are timed only where the
// entry keeps one. Mean and spread come from the finite values kept aside,
// in two passes (the mean, then the squares about it).
bool ReplayIndex::summariseBlock(const SampleBlock& block, const ChannelDescriptor& descriptor,
                                 std::uint64_t channelFirstSampleIndex, bool& gapMark, ReplayBlockEntry& entry) {
    const BlockSampleReader reader(block, descriptor);
    const std::uint64_t n = block.sampleCount();
    if (reader.readableCount() < n) {
        // A companion shorter than its block: the walk reads as far as it can and fails as it always has.
        walkReplayPoints(block, descriptor, channelFirstSampleIndex, gapMark,
                         [](const SeriesPoint&, std::uint64_t, double) {});
        return false;
    }
    struct Kept {
        std::uint64_t i = 0;
        double value = 0.0;
        bool gap = false;
        bool overRange = false;
    };
    Kept first;
    Kept last;
    Kept minimum;
    Kept maximum;
    // The finite values of the block are written in place from the first
    // on; the buffer only grows, so that it is never filled before use.
    if (finiteValues_.size() < n) {
        finiteValues_.resize(n);
    }
    double* const finite = finiteValues_.data();
    std::uint64_t kept = 0;
    // Stretches whose every value is finite join a run, whose extremes are
    // taken in stretch by stretch as its values are made: the first of its
    // smallest and largest values, replacing the block's only when beyond
    // them when it ends. Only a run's first sample can follow a gap, and a
    // sample is looked at again for its range only where the run has one
    // over range.
    struct FiniteRun {
        std::uint64_t from = 0; // the block's sample of its first value
        std::uint64_t offset = 0; // where its values begin in finiteValues_
        bool gap = false;
        bool alarm = false;
        RunningExtremes lanes;
    };
    std::optional<FiniteRun> run;
    const auto overRange = [&reader](std::uint64_t i) { return reader.overRange(i, reader.scaleInput(i)); };
    // The last close also takes the sum of the values where its run holds them all.
    std::optional<double> sum;
    const auto closeRun = [&](bool last = false) {
        if (!run) {
            return;
        }
        const ValueExtremes extremes = run->lanes.extremes();
        const auto keep = [&](std::uint64_t k) {
            const std::uint64_t i = run->from + k;
            return Kept{i, finite[run->offset + k], k == 0 && run->gap, run->alarm && overRange(i)};
        };
        const Kept low = keep(extremes.lowest);
        const Kept high = keep(extremes.highest);
        if (run->offset == 0) {
            minimum = low;
            maximum = high;
            if (last) {
                sum = run->lanes.sum();
            }
        } else {
            minimum = low.value < minimum.value ? low : minimum;
            maximum = high.value > maximum.value ? high : maximum;
        }
        run.reset();
    };
    SampleColumns columns;
    for (std::uint64_t from = 0; from < n; from += SampleColumns::kLength) {
        const std::uint64_t count = std::min<std::uint64_t>(SampleColumns::kLength, n - from);
        if (const std::optional<bool> alarm = reader.readFiniteValues(from, count, finite + kept, columns)) {
            const auto keep = [&](std::uint64_t k) {
                return Kept{from + k, finite[kept + k], k == 0 && gapMark, *alarm && overRange(from + k)};
            };
            if (kept == 0) {
                first = keep(0);
            }
            if (!run) {
                run = FiniteRun{from, kept, gapMark, false, {}};
            }
            run->alarm = run->alarm || *alarm;
            run->lanes.add(finite + kept, count);
            last = keep(count - 1);
            entry.hasGap = entry.hasGap || gapMark;
            entry.overRange = entry.overRange || *alarm;
            kept += count;
            gapMark = false;
            continue;
        }
        closeRun();
        reader.readColumns(from, count, columns);
        for (std::uint64_t k = 0; k < count; ++k) {
            const std::uint8_t marks = columns.marks[k];
            if ((marks & SampleMarks::finite) == 0) {
                gapMark = true;
                continue;
            }
            const Kept point{from + k, columns.value[k], gapMark, (marks & SampleMarks::alarm) != 0};
            if (kept == 0) {
                first = minimum = maximum = point;
            } else if (point.value < minimum.value) {
                minimum = point;
            } else if (point.value > maximum.value) {
                maximum = point;
            }
            last = point;
            entry.hasGap = entry.hasGap || gapMark;
            entry.overRange = entry.overRange || point.overRange;
            finite[kept++] = point.value;
            gapMark = false;
        }
    }
    closeRun(true);
    entry.count = kept;
    if (entry.count == 0) {
        return n == 0;
    }
    const ReplayTiming timing = replayTiming(block, channelFirstSampleIndex);
    const auto pointOf = [&timing](const Kept& kept) {
        return replayPoint(timing.at(kept.i), kept.value, kept.gap, kept.overRange);
    };
    entry.first = pointOf(first);
    entry.last = pointOf(last);
    entry.minimum = pointOf(minimum);
    entry.maximum = pointOf(maximum);
    entry.mean = (sum ? *sum : laneSumOf(finite, entry.count)) / static_cast<double>(entry.count);
    entry.m2 = laneSquaredDeviationsOf(finite, entry.count, entry.mean);
    return entry.count == n;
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
