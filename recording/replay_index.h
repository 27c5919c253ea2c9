#pragma once

// The channel index of an opened recording: for every channel of the
// metadata, one summary entry per indexed block (a record, or a run of a
// page's records joined into one block): where it lies in the file, its
// first, last and extreme points, the count, mean and spread of its finite
// values, its flags. The index holds no samples; the replay queries
// answer from the summaries and read single blocks back where they must.

#include "core/channel_descriptor.h"
#include "core/sample_block.h"
#include "core/series_point.h"
#include "recording/recording_reader.h"
#include "recording/replay_extremes_pyramid.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::desktop {

// Turns a recording's metadata text into its channels, in metadata order with
// unique ids; its exceptions fail the open. The application hands in its own.
using RecordingMetadataParser = std::function<std::vector<ChannelDescriptor>(const std::string&)>;

// The statistics of an entry's block slice by slice (replay_entry_slices.h).
struct ReplayEntrySlices;

// One indexed block with at least one finite value. Points are on the replay
// time axis (replayTime) and hold engineering values.
struct ReplayBlockEntry {
    RecordingLocation blockLocation;     // for a derived entry, the raw block it is derived from
    RecordingLocation companionLocation; // recorded voltage companion; frameOffset 0 when none
    // The page's consecutive records of the channel the block joins, from the
    // one at blockLocation on (each with its recorded companion where it has one).
    std::uint32_t records = 1;
    SeriesPoint first;
    SeriesPoint last;
    std::uint64_t count = 0; // finite samples
    double mean = 0.0;
    double m2 = 0.0; // sum of squared deviations from the mean
    SeriesPoint minimum; // the first of equal smallest values
    SeriesPoint maximum; // the first of equal largest values
    bool overRange = false;
    bool hasGap = false;
    bool derived = false;         // a voltage block made again from the raw block at blockLocation
    bool statisticsValid = false; // count, mean and m2 are exact, so the block need not be read for them
    // Learned with exact statistics for a block of more than one slice whose
    // times are in order, so that a window cutting the block walks only the
    // slices it cuts; none until then. Shared, never changed once made.
    std::shared_ptr<const ReplayEntrySlices> slices;
};

struct ReplayChannelIndex {
    std::uint64_t descriptorIndex = 0;
    std::optional<std::uint64_t> firstSampleIndex; // origin of an unanchored channel's time axis
    std::optional<std::uint64_t> nextSampleIndex;
    bool gapPending = false; // the next finite sample follows a gap
    std::optional<SeriesPoint> first;
    std::optional<SeriesPoint> last;
    double minimum = 0.0;
    double maximum = 0.0;
    bool overRange = false;
    std::vector<ReplayBlockEntry> entries; // file order, hence time order
    ReplayExtremesPyramid extremes;         // of the entries, kept as they are appended
};

// One block to index, as appendBlock takes it.
struct ReplayBlockAppend {
    RecordingLocation blockLocation;
    RecordingLocation companionLocation;
    SampleBlockPtr block;
    bool derived = false;
    std::uint32_t records = 1;
};

// Whether the last of the blocks waits for its voltage companion, so that a
// batch handed to appendBlocks keeps the two together.
inline bool lastAwaitsCompanion(const std::vector<ReplayBlockAppend>& blocks) {
    return !blocks.empty() && blocks.back().block->companion != nullptr;
}

// The descriptors and the per-channel indices. Not locked itself: the archive
// guards it with its index mutex. The descriptors and the set of channels are
// fixed once resolved; appends only change the values of existing channels.
class ReplayIndex {
public:
    // Sets the descriptors and channels from the metadata unless the parser
    // is null or they are set already; answers whether it did. A voltage-input
    // channel without a usable "/voltage" channel fails (the channels made so
    // far stay).
    bool resolveChannels(const std::string& metadata, const RecordingMetadataParser& parser);

    // Indexes one block, joined from `records` records. All checks come
    // before any change: a rejected block leaves the index as it was. Throws
    // runtime_error "Recorded blocks do not match metadata", "Recorded sample
    // index is invalid" or "Non-finite recorded sample".
    void appendBlock(const RecordingLocation& blockLocation, const RecordingLocation& companionLocation,
                     const SampleBlockPtr& block, bool derived, std::uint32_t records = 1);
    // Indexes the blocks in turn, as appendBlock does each. A block followed
    // by its own voltage companion is summarised side by side with it.
    void appendBlocks(const std::vector<ReplayBlockAppend>& blocks);

    // Adds an entry prepared from a summary; nothing for an entry without finite samples.
    static void mergeEntry(ReplayChannelIndex& channel, const ReplayBlockEntry& entry);

    bool resolved() const { return !descriptors_.empty(); }
    const std::vector<ChannelDescriptor>& descriptors() const { return descriptors_; }
    const std::map<std::string, ReplayChannelIndex, std::less<>>& channels() const { return channels_; }

    ReplayChannelIndex* find(const std::string& id);
    const ReplayChannelIndex* find(const std::string& id) const;
    const ChannelDescriptor& descriptorOf(const ReplayChannelIndex& channel) const {
        return descriptors_[channel.descriptorIndex];
    }
    // The descriptor of a channel id when the metadata has it.
    const ChannelDescriptor* descriptorOf(const std::string& id) const;
    // The channel's "/voltage" channel when the metadata has one that is
    // computed by the device and carries an electrical table.
    const ChannelDescriptor* voltageChannelOf(const std::string& id) const;

private:
    // A block that passed the checks made before its summary, with its
    // channel and the entry being made for it.
    struct Admitted {
        const SampleBlock* block = nullptr;
        ReplayChannelIndex* channel = nullptr;
        const ChannelDescriptor* descriptor = nullptr;
        bool gapMark = false; // the channel's running mark, through the block once summarised
        ReplayBlockEntry entry;
        std::uint64_t channelFirstSampleIndex() const;
    };
    Admitted admit(const ReplayBlockAppend& append);
    // The rest of appendBlock's checks, then the channel's state and the entry.
    void commit(Admitted& admitted, bool allFinite);
    void summariseAndCommit(Admitted& admitted);
    void appendWithCompanion(const ReplayBlockAppend& block, const ReplayBlockAppend& companion);

    std::vector<ChannelDescriptor> descriptors_;
    std::map<std::string, ReplayChannelIndex, std::less<>> channels_;
    // The finite values of the block being summarised, and of its companion
    // beside it, kept from block to block.
    std::vector<double> finiteValues_;
    std::vector<double> companionFiniteValues_;
};

// The rule of every time on the replay axis, for sample i of a block whose
// channel's first recorded sample index is channelFirstSampleIndex: from the
// block's anchor (and measured period) when it has one, else from the stream
// index, so that an unanchored channel starts at 0. No range check.
struct ReplayTiming {
    std::optional<double> timeAnchor;
    std::optional<double> samplePeriod;
    std::uint64_t firstIndex = 0;
    double rateHz = 0.0;
    std::uint64_t channelFirstSampleIndex = 0;

    double at(std::uint64_t i) const {
        if (timeAnchor) {
            return samplePeriod ? *timeAnchor + *samplePeriod * static_cast<double>(i)
                                : *timeAnchor + static_cast<double>(i) / rateHz;
        }
        return static_cast<double>(firstIndex + i - channelFirstSampleIndex) / rateHz;
    }
};

ReplayTiming replayTiming(const SampleBlock& block, std::uint64_t channelFirstSampleIndex);

// A new block equal to `block` with `companion` attached (the samples are copied:
// blocks never change once made).
SampleBlockPtr withVoltageCompanion(const SampleBlock& block, SampleBlockPtr companion);

} // namespace tovrin::desktop
