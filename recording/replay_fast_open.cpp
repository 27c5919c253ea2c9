// Opening from the version-7 tail index: each block's summary (stored first,
// last and extreme values with their indices, mean and spread) is carried
// through the channel's scale into the entry a scan would build, so that a
// long recording opens without reading its pages. A summary that cannot be
// carried exactly (non-finite samples, a scale or table that is not monotone,
// rail codes, extremes of a recorded companion that lie elsewhere than the raw
// block's) has its block read from the file and appended as a scan would.
#include "recording/replay_archive.h"

#include "core/voltage_companion.h"
#include "recording/replay_summary.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace tovrin::desktop {
namespace {

constexpr RecordingLocation kNoLocation{};

RecordingLocation placeOf(const RecordedBlockInfo& summary) { return {summary.frameOffset, summary.recordOffset}; }

bool sameOptional(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

// A channel of the tail index with what the open needs of it, looked up
// once rather than for every summary.
struct IndexedChannel {
    const TailIndexChannel* stored = nullptr;
    ReplayChannelIndex* channel = nullptr;     // null when the metadata lacks the channel
    const ChannelDescriptor* voltage = nullptr; // the channel's "/voltage" channel, if any
    std::string companionId;                    // "<id>/voltage"
};

std::vector<IndexedChannel> indexedChannels(ReplayIndex& index, const std::vector<TailIndexChannel>& stored) {
    std::vector<IndexedChannel> channels(stored.size());
    for (std::size_t c = 0; c < stored.size(); ++c) {
        IndexedChannel& channel = channels[c];
        channel.stored = &stored[c];
        channel.channel = index.find(stored[c].id);
        channel.voltage = index.voltageChannelOf(stored[c].id);
        channel.companionId = stored[c].id + kVoltageChannelSuffix;
    }
    return channels;
}

// Whether `next` summarises the recorded voltage companion of `block`.
bool isRecordedCompanion(const RecordedBlockInfo& block, const RecordedBlockInfo& next,
                         const std::vector<IndexedChannel>& channels) {
    return channels[next.channel].stored->id == channels[block.channel].companionId && next.firstIndex == block.firstIndex &&
           next.count == block.count &&
           sameSampleRate(channels[next.channel].stored->rate, channels[block.channel].stored->rate) &&
           sameOptional(next.timeAnchor, block.timeAnchor) && sameOptional(next.samplePeriod, block.samplePeriod);
}

// The checks every summary must pass; failing them fails the open.
void checkSummary(const ReplayIndex& index, const RecordedBlockInfo& summary, const IndexedChannel& indexed) {
    const ReplayChannelIndex* channel = indexed.channel;
    if (channel == nullptr || !sameSampleRate(indexed.stored->rate, index.descriptorOf(*channel).rate)) {
        throw std::runtime_error("Recorded blocks do not match metadata");
    }
    if (summary.firstIndex > std::numeric_limits<std::uint64_t>::max() - summary.count ||
        (channel->nextSampleIndex && summary.firstIndex < *channel->nextSampleIndex)) {
        throw std::runtime_error("Recorded sample index is invalid");
    }
}

// Whether a channel's state would accept the block the summary describes, as appendBlock checks it.
bool acceptsBlockOf(const ReplayChannelIndex& channel, const ChannelDescriptor& descriptor,
                    const RecordedBlockInfo& summary, const SampleRate& rate) {
    return sameSampleRate(rate, descriptor.rate) &&
           (!channel.nextSampleIndex || summary.firstIndex >= *channel.nextSampleIndex);
}

// Advances a channel as appending the whole block would (all its values are
// finite); answers whether its first sample follows a gap.
bool advanceChannel(ReplayChannelIndex& channel, const RecordedBlockInfo& summary) {
    if (!channel.firstSampleIndex) {
        channel.firstSampleIndex = summary.firstIndex;
    }
    const bool gap = channel.gapPending ||
                     (channel.nextSampleIndex && *channel.nextSampleIndex != summary.firstIndex) ||
                     (summary.flags & SampleFlags::gap) != 0;
    channel.nextSampleIndex = summary.firstIndex + summary.count;
    channel.gapPending = false;
    return gap;
}

// One of a summary's four values carried through a scale.
struct SummaryValue {
    std::uint64_t index = 0; // sample index in the block
    double value = 0.0;      // engineering value
    bool overRange = false;
};

enum Which { kFirst = 0, kLast = 1, kMinimum = 2, kMaximum = 3 };
using SummaryValues = std::array<SummaryValue, 4>;

std::array<std::uint64_t, 4> summaryIndices(const RecordedBlockInfo& summary) {
    return {0, std::uint64_t(summary.count) - 1, summary.minIndex, summary.maxIndex};
}

std::array<double, 4> storedValues(const RecordedBlockInfo& summary) {
    return {summary.first, summary.last, summary.min, summary.max};
}

bool allFinite(const SummaryValues& values) {
    for (const SummaryValue& v : values) {
        if (!std::isfinite(v.value)) {
            return false;
        }
    }
    return true;
}

// Fills an entry's four points and flags from the values: the first point
// (and any point at index 0) carries the channel's gap, and the extremes trade
// places when the scale falls.
ReplayBlockEntry entryFrom(const SummaryValues& values, const RecordedBlockInfo& summary, const SampleRate& rate,
                           const ReplayChannelIndex& channel, bool gap) {
    const ReplayTiming timing{summary.timeAnchor, summary.samplePeriod, summary.firstIndex, sampleRateHz(rate),
                              *channel.firstSampleIndex};
    std::array<SeriesPoint, 4> points;
    for (std::size_t k = 0; k < points.size(); ++k) {
        points[k] = SeriesPoint{timing.at(values[k].index), values[k].value,
                                static_cast<std::uint8_t>(gap && values[k].index == 0 ? 1 : 0),
                                static_cast<std::uint8_t>(values[k].overRange ? 1 : 0)};
    }
    ReplayBlockEntry entry;
    entry.first = points[kFirst];
    entry.last = points[kLast];
    entry.minimum = points[kMinimum];
    entry.maximum = points[kMaximum];
    if (entry.maximum.value < entry.minimum.value) {
        std::swap(entry.minimum, entry.maximum);
    }
    entry.overRange = entry.first.overRange || entry.last.overRange || entry.minimum.overRange ||
                      entry.maximum.overRange;
    entry.hasGap = gap;
    return entry;
}

// Mean and spread through a scale without points: a linear map, or none when
// the scale is not valid. The stored values reach the scale multiplied by
// inputFactor (a recorded voltage's nanovolts as the microvolts a
// voltage-input scale takes).
void carryStatistics(ReplayBlockEntry& entry, const RecordedBlockInfo& summary, const ChannelScale& scale,
                     double inputFactor = 1.0) {
    entry.statisticsValid = true;
    const double mean = summary.mean * inputFactor;
    const double m2 = summary.m2 * inputFactor * inputFactor;
    if (!scale.valid) {
        entry.mean = mean;
        entry.m2 = m2;
        return;
    }
    entry.mean = std::fma(scale.factor, mean, scale.offset);
    entry.m2 = scale.factor * scale.factor * m2;
}

// Over range of a summary value of a channel, from its stored value and its scale input.
bool summaryOverRange(const ChannelDescriptor& channel, const RecordedBlockInfo& summary, double stored,
                      double input) {
    const ChannelScale& scale = channel.scale;
    return channelOverRange(channel, stored) || scaleOverRange(scale, input) ||
           (scale.points.empty() && (summary.flags & SampleFlags::overRange) != 0);
}

class TailIndexOpen {
public:
    using BlockReader = std::function<SampleBlockPtr(const RecordingLocation&)>;

    TailIndexOpen(ReplayIndex& index, const std::vector<TailIndexChannel>& channels, BlockReader readBlock)
        : index_(index), channels_(indexedChannels(index, channels)), readBlock_(std::move(readBlock)) {}

    void add(const std::vector<RecordedBlockInfo>& summaries, std::size_t position) {
        const RecordedBlockInfo& summary = summaries[position];
        const IndexedChannel& indexed = channels_[summary.channel];
        checkSummary(index_, summary, indexed);
        const RecordedBlockInfo* next = position + 1 < summaries.size() ? &summaries[position + 1] : nullptr;
        const RecordedBlockInfo* companion =
            next != nullptr && isRecordedCompanion(summary, *next, channels_) ? next : nullptr;
        ReplayChannelIndex& channel = *indexed.channel;
        const ChannelDescriptor& descriptor = index_.descriptorOf(channel);
        const ChannelDescriptor* voltage = indexed.voltage;
        rate_ = indexed.stored->rate;
        bool built = false;
        if (companion != nullptr && descriptor.scale.voltageInput) {
            built = addWithRecordedCompanion(summary, *companion, channel, descriptor);
        } else if (companion == nullptr && voltage != nullptr && indexed.stored->sampleType == 0) {
            built = addWithDerivedVoltage(summary, channel, descriptor, *voltage);
        } else {
            built = addPlain(summary, channel, descriptor);
        }
        if (!built) {
            appendFromFile(summary, companion, descriptor, voltage);
        }
    }

private:
    // A raw block whose recorded voltage companion feeds a voltage-input scale.
    bool addWithRecordedCompanion(const RecordedBlockInfo& raw, const RecordedBlockInfo& volts,
                                  ReplayChannelIndex& channel, const ChannelDescriptor& descriptor) {
        const ChannelScale& scale = descriptor.scale;
        // The raw extremes stand for the voltage extremes' over-range tests
        // only when both lie at the same samples.
        if (raw.nonFinite || volts.nonFinite || !hasMonotoneValues(scale.points) ||
            (volts.flags & SampleFlags::invalidValue) != 0 || volts.finiteCount != volts.count ||
            volts.minIndex != raw.minIndex || volts.maxIndex != raw.maxIndex) {
            return false;
        }
        const auto indices = summaryIndices(volts);
        const auto voltages = storedValues(volts);
        const auto codes = storedValues(raw);
        const bool companionOverRange = (volts.flags & SampleFlags::overRange) != 0;
        SummaryValues values;
        for (std::size_t k = 0; k < values.size(); ++k) {
            const double input = voltages[k] / 1000.0;
            values[k] = {indices[k], applyScale(scale, input),
                         summaryOverRange(descriptor, raw, codes[k], input) || companionOverRange};
        }
        if (!allFinite(values)) {
            return false;
        }
        const bool gap = advanceChannel(channel, raw);
        ReplayBlockEntry entry = entryFrom(values, raw, rate_, channel, gap);
        entry.blockLocation = placeOf(raw);
        entry.companionLocation = placeOf(volts);
        entry.count = volts.finiteCount;
        if (scale.points.empty()) {
            // The recorded voltages' own mean and spread, through the scale's line.
            carryStatistics(entry, volts, scale, 1.0 / 1000.0);
        }
        ReplayIndex::mergeEntry(channel, entry);
        return true;
    }

    // A raw block of a channel whose voltage is derived from the device table.
    bool addWithDerivedVoltage(const RecordedBlockInfo& raw, ReplayChannelIndex& channel,
                               const ChannelDescriptor& descriptor, const ChannelDescriptor& voltage) {
        const DeviceElectricalTable& table = *voltage.deviceElectrical;
        const ChannelScale& scale = descriptor.scale;
        if (table.points.size() < 2 || table.gain != descriptor.gain ||
            !(voltage.deviceElectricalByChop || electricalTableMatchesRate(table, descriptor.rate)) ||
            !hasMonotoneValues(table.points) || raw.nonFinite || raw.overRange ||
            (raw.flags & SampleFlags::deviceInvalid) != 0 || raw.finiteCount != raw.count ||
            !hasMonotoneValues(scale.points) || !hasMonotoneValues(voltage.scale.points)) {
            return false;
        }
        ReplayChannelIndex* voltageChannel = index_.find(voltage.id);
        if (!acceptsBlockOf(*voltageChannel, voltage, raw, rate_)) {
            return false; // the block read will fail as a scan would
        }
        const ElectricalTableConversion conversion(table);
        const auto codes = storedValues(raw);
        std::array<double, 4> nanovolts{};
        bool outOfTable = false;
        for (std::size_t k = 0; k < codes.size(); ++k) {
            const auto converted = electricalVoltageOf(codes[k], conversion);
            if (!converted) {
                return false;
            }
            nanovolts[k] = converted->nanovolts;
            outOfTable = outOfTable || converted->outOfTable;
        }

        const auto indices = summaryIndices(raw);
        SummaryValues values;
        SummaryValues voltageValues;
        for (std::size_t k = 0; k < values.size(); ++k) {
            const double input = scale.voltageInput ? nanovolts[k] / 1000.0 : codes[k];
            const bool overRange = summaryOverRange(descriptor, raw, codes[k], input) ||
                                   (scale.voltageInput && outOfTable);
            values[k] = {indices[k], applyScale(scale, input), overRange};
            // The voltage block's own test: its scale, and the block flag for extrapolated samples.
            const bool voltageOverRange = scaleOverRange(voltage.scale, nanovolts[k]) ||
                                          (voltage.scale.points.empty() && outOfTable);
            voltageValues[k] = {indices[k], applyScale(voltage.scale, nanovolts[k]), voltageOverRange};
        }
        if (!allFinite(values) || !allFinite(voltageValues)) {
            return false;
        }

        const bool gap = advanceChannel(channel, raw);
        ReplayBlockEntry entry = entryFrom(values, raw, rate_, channel, gap);
        entry.blockLocation = placeOf(raw);
        entry.count = raw.finiteCount;
        if (!scale.voltageInput && scale.points.empty()) {
            carryStatistics(entry, raw, scale);
        }
        ReplayIndex::mergeEntry(channel, entry);

        const bool voltageGap = advanceChannel(*voltageChannel, raw);
        ReplayBlockEntry derived = entryFrom(voltageValues, raw, rate_, *voltageChannel, voltageGap);
        derived.blockLocation = placeOf(raw);
        derived.count = raw.finiteCount;
        derived.derived = true;
        ReplayIndex::mergeEntry(*voltageChannel, derived);
        return true;
    }

    bool addPlain(const RecordedBlockInfo& summary, ReplayChannelIndex& channel,
                  const ChannelDescriptor& descriptor) {
        const ChannelScale& scale = descriptor.scale;
        if (summary.nonFinite || summary.finiteCount != summary.count || !hasMonotoneValues(scale.points) ||
            scale.voltageInput) {
            return false;
        }
        const auto indices = summaryIndices(summary);
        const auto stored = storedValues(summary);
        SummaryValues values;
        for (std::size_t k = 0; k < values.size(); ++k) {
            values[k] = {indices[k], applyScale(scale, stored[k]),
                         summaryOverRange(descriptor, summary, stored[k], stored[k])};
        }
        if (!allFinite(values)) {
            return false;
        }
        const bool gap = advanceChannel(channel, summary);
        ReplayBlockEntry entry = entryFrom(values, summary, rate_, channel, gap);
        entry.blockLocation = placeOf(summary);
        entry.count = summary.finiteCount;
        if (scale.points.empty()) {
            carryStatistics(entry, summary, scale);
        }
        ReplayIndex::mergeEntry(channel, entry);
        return true;
    }

    // The fallback: the block (and its recorded companion) read from the file
    // and appended exactly as a scan delivers them.
    void appendFromFile(const RecordedBlockInfo& summary, const RecordedBlockInfo* companion,
                        const ChannelDescriptor& descriptor, const ChannelDescriptor* voltage) {
        const RecordingLocation place = placeOf(summary);
        const SampleBlockPtr block = readBlock_(place);
        if (companion != nullptr) {
            const SampleBlockPtr volts = readBlock_(placeOf(*companion));
            if (!isVoltageCompanion(*block, *volts)) {
                throw std::runtime_error("Recorded blocks do not match metadata");
            }
            if (descriptor.scale.voltageInput) {
                index_.appendBlock(place, placeOf(*companion), withVoltageCompanion(*block, volts), false);
            } else {
                index_.appendBlock(place, kNoLocation, block, false);
            }
            return;
        }
        if (voltage != nullptr) {
            if (SampleBlockPtr derived = deriveVoltageBlock(*block, descriptor, *voltage)) {
                index_.appendBlock(place, kNoLocation,
                                   descriptor.scale.voltageInput ? withVoltageCompanion(*block, derived) : block,
                                   false);
                index_.appendBlock(place, kNoLocation, derived, true);
                return;
            }
        }
        index_.appendBlock(place, kNoLocation, block, false);
    }

    ReplayIndex& index_;
    const std::vector<IndexedChannel> channels_;
    SampleRate rate_; // of the summary being added
    BlockReader readBlock_;
};

} // namespace

bool ReplayArchive::openFromTailIndex(const RecordingMetadataParser& parser) {
    if (!parser) {
        return false;
    }
    std::optional<RecordingTailIndex> tail;
    {
        const std::lock_guard readerLock(readerMutex_);
        tail = reader_.loadTailIndex();
    }
    if (!tail) {
        return false;
    }
    // Runs inside the constructor before the archive is shared: the index
    // needs no lock, only the reader does.
    resolveChannels(tail->metadata, parser);
    TailIndexOpen open(index_, tail->channels, [this](const RecordingLocation& location) {
        const std::lock_guard readerLock(readerMutex_);
        return reader_.readBlockAt(location);
    });
    for (std::size_t position = 0; position < tail->entries.size(); ++position) {
        open.add(tail->entries, position);
    }
    scanResult_.metadata = std::move(tail->metadata);
    scanResult_.complete = true;
    return true;
}

} // namespace tovrin::desktop
