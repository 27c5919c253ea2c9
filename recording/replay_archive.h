#pragma once

// An opened recording held for replay. Opening indexes every block of the
// file (from the version-7 tail index when it can, else by a scan that pairs
// raw blocks with their voltage companions); afterwards single blocks are
// read back by their place in the file. The archive is shared between the
// interface thread and background jobs.
//
// Locks: readerMutex guards the archive's own reader, indexMutex the index
// and the scan result. Where both are held, readerMutex is taken first; a
// block read never holds indexMutex.

#include "core/channel_descriptor.h"
#include "core/sample_block.h"
#include "recording/recording_reader.h"
#include "recording/replay_index.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::desktop {

// Receives the blocks of a scan after companion pairing: the companion
// location is that of a recorded voltage companion attached to the block
// (zero when none); derived marks a voltage block made from the raw block at
// the block location.
using ReplayBlockSink = std::function<void(const RecordingLocation& blockLocation,
                                           const RecordingLocation& companionLocation,
                                           const SampleBlockPtr& block, bool derived)>;

class ReplayArchive {
public:
    // Opens and indexes the whole recording before returning. A null parser
    // leaves the channels unresolved and so disables the tail-index open.
    // Failures of the reader, the parser and the index propagate.
    ReplayArchive(const std::filesystem::path& path, const RecordingMetadataParser& parser);

    ReplayArchive(const ReplayArchive&) = delete;
    ReplayArchive& operator=(const ReplayArchive&) = delete;

    // One scan of `reader` with companion pairing against this archive's
    // channels (resolved on the scan's first block when a parser is given).
    RecordingScanResult scanWithReader(RecordingReader& reader, const ReplayBlockSink& sink,
                                       const RecordingMetadataParser& parser, const ScanControl& control);

    // The entry's block read back from the file, with its recorded companion
    // attached or its voltage companion derived again. Takes readerMutex only.
    // Throws runtime_error "Cannot reconstruct recorded electrical voltage
    // block" and the reader's failures.
    SampleBlockPtr loadBlock(const ReplayBlockEntry& entry) const;

    // Copies taken under indexMutex.
    RecordingScanResult scanResult() const;
    std::vector<ChannelDescriptor> descriptors() const;
    std::optional<ReplayChannelIndex> channelIndex(const std::string& id) const;

private:
    // The version-7 tail index, carried through the channels' scales; false
    // (nothing changed) when there is no parser or no usable tail index.
    bool openFromTailIndex(const RecordingMetadataParser& parser);
    // Resolves the channels and keeps the metadata text. Caller holds indexMutex.
    void resolveChannels(const std::string& metadata, const RecordingMetadataParser& parser);

    std::filesystem::path path_;
    mutable std::mutex indexMutex_;
    mutable std::mutex readerMutex_;
    mutable RecordingReader reader_;
    RecordingScanResult scanResult_;
    ReplayIndex index_; // descriptors and channels
};

} // namespace tovrin::desktop
