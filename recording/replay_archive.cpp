#include "recording/replay_archive.h"

#include "core/voltage_companion.h"

#include <limits>
#include <stdexcept>

namespace tovrin::desktop {
ReplayArchive::ReplayArchive(const std::filesystem::path& path, const RecordingMetadataParser& parser)
    : path_(path), reader_(path.string()) {
    if (openFromTailIndex(parser)) {
        return;
    }
    const std::lock_guard readerLock(readerMutex_);
    std::uint64_t bytesRead = 0;
    ScanControl control;
    control.progress = [&bytesRead](const ScanProgress& progress) { bytesRead = progress.bytesDone; };
    RecordingScanResult result = scanWithReader(
        reader_,
        [this](const RecordingLocation& blockLocation, const RecordingLocation& companionLocation,
               const SampleBlockPtr& block, bool derived) {
            const std::lock_guard indexLock(indexMutex_);
            index_.appendBlock(blockLocation, companionLocation, block, derived);
        },
        parser, control);
    const std::lock_guard indexLock(indexMutex_);
    if (!result.complete) {
        openedExtent_ = bytesRead;
    }
    scanResult_ = std::move(result);
}

void ReplayArchive::resolveChannels(const std::string& metadata, const RecordingMetadataParser& parser) {
    if (index_.resolveChannels(metadata, parser)) {
        scanResult_.metadata = metadata;
    }
}

SampleBlockPtr ReplayArchive::loadBlock(const ReplayBlockEntry& entry) const {
    const std::lock_guard readerLock(readerMutex_);
    blocksRead_.fetch_add(1, std::memory_order_relaxed);
    SampleBlockPtr block = reader_.readBlockAt(entry.blockLocation);
    // The descriptors and the set of channels are fixed before the first
    // entry exists, so they are read here without indexMutex.
    const ChannelDescriptor* channel = index_.descriptorOf(block->channelId);
    const ChannelDescriptor* voltage = index_.descriptorOf(block->channelId + kVoltageChannelSuffix);
    if (entry.derived) {
        SampleBlockPtr derived =
            channel != nullptr && voltage != nullptr ? deriveVoltageBlock(*block, *channel, *voltage) : nullptr;
        if (!derived) {
            throw std::runtime_error("Cannot reconstruct recorded electrical voltage block");
        }
        return derived;
    }
    if (entry.companionLocation.frameOffset != 0) {
        return withVoltageCompanion(*block, reader_.readBlockAt(entry.companionLocation));
    }
    if (channel != nullptr && channel->scale.voltageInput && voltage != nullptr) {
        if (SampleBlockPtr derived = deriveVoltageBlock(*block, *channel, *voltage)) {
            return withVoltageCompanion(*block, std::move(derived));
        }
    }
    return block;
}

RecordingScanResult ReplayArchive::scanResult() const {
    const std::lock_guard indexLock(indexMutex_);
    return scanResult_;
}

std::vector<ChannelDescriptor> ReplayArchive::descriptors() const {
    const std::lock_guard indexLock(indexMutex_);
    return index_.descriptors();
}

std::optional<ReplayChannelIndex> ReplayArchive::channelIndex(const std::string& id) const {
    const std::lock_guard indexLock(indexMutex_);
    const ReplayChannelIndex* channel = index_.find(id);
    if (channel == nullptr) {
        return std::nullopt;
    }
    return *channel;
}

} // namespace tovrin::desktop
