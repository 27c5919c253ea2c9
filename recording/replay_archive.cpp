/*
 * Builds a replay index over a recording and reads indexed entries back as blocks. Opening tries
 * the tail index first and otherwise scans the file, passing record pieces through a joiner whose
 * finished runs are appended to the index in small batches. Loading goes the other way: an entry's
 * location leads to its records, each is completed with its voltage data, and runs of several
 * records are joined again. The file reader and the index have separate mutexes, and the scan
 * takes the index one while already holding the reader one.
 */
#include "recording/replay_archive.h"

#include "core/voltage_companion.h"
#include "recording/replay_run_join.h"

#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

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
    // Each block is indexed as soon as it is handed on, except one that waits
    // for its voltage companion to be indexed beside it.
    std::vector<ReplayBlockAppend> batch;
    const auto appendBatch = [&] {
        const std::lock_guard indexLock(indexMutex_);
        index_.appendBlocks(batch);
        batch.clear();
    };
    ReplayRunJoiner runs(
        [&](const ReplayRecordPiece& first, std::uint32_t records, const SampleBlockPtr& block) {
            batch.push_back({first.blockLocation, first.companionLocation, block, first.derived, records});
            if (!lastAwaitsCompanion(batch)) {
                appendBatch();
            }
        });
    RecordingScanResult result = scanRecords(
        reader_, [&runs](const ReplayRecordPiece& piece) { runs.add(piece); }, parser, control);
    runs.finish();
    // Finishing the joiner can hand on a last run, and a block still waiting for a companion stays
    // in the batch; without this call neither would be indexed.
    appendBatch();
    // Locked only after the last appendBatch, which takes the same non-recursive mutex itself.
    const std::lock_guard indexLock(indexMutex_);
    if (!result.complete) {
        openedExtent_ = bytesRead;
    }
    scanResult_ = std::move(result);
}

void ReplayArchive::resolveChannels(const std::string& metadata, const RecordingMetadataParser& parser) {
    if (index_.resolveChannels(metadata, parser)) {
        // The scanning constructor later replaces the whole scanResult_, this text included.
        scanResult_.metadata = metadata;
    }
}

SampleBlockPtr ReplayArchive::loadBlock(const ReplayBlockEntry& entry) const {
    const std::lock_guard readerLock(readerMutex_);
    // Counts one per entry, however many records or companions are read for it.
    blocksRead_.fetch_add(1, std::memory_order_relaxed);
    return readEntryBlock(reader_, entry);
}

SampleBlockPtr ReplayArchive::readEntryBlock(RecordingReader& reader, const ReplayBlockEntry& entry) const {
    if (entry.records <= 1) {
        SampleBlockPtr block = reader.readBlockAt(entry.blockLocation);
        // Frame offset 0 can mean "no companion" because the file begins with its magic, so no
        // frame starts there.
        SampleBlockPtr companion =
            entry.companionLocation.frameOffset != 0 ? reader.readBlockAt(entry.companionLocation) : nullptr;
        return completeRecord(std::move(block), std::move(companion), entry.derived);
    }
    // The run's records of the channel follow each other in the page, each
    // with its recorded companion right after it where the run has them.
    const bool paired = entry.companionLocation.frameOffset != 0;
    std::optional<ReplayRunBuilder> run;
    std::string channelId;
    SampleBlockPtr main;
    // Answers whether more records are wanted: for an entry of 2 records, true after the first and
    // false after the second, which ends the page walk.
    const auto add = [&](SampleBlockPtr block) {
        if (!run) {
            run.emplace(std::move(block));
        } else if (run->continues(*block)) {
            run->append(*block);
        } else {
            throw std::runtime_error("Recording changed after opening");
        }
        return run->records() < entry.records;
    };
    // With a paired entry of 2 records and a page holding A, A's companion, B, A, A's companion,
    // the first A is held in main, its companion completes it, B is skipped, and the second pair
    // fills the run.
    reader.readRecordsFrom(entry.blockLocation, [&](SampleBlockPtr record) {
        if (main) {
            if (!isVoltageCompanion(*main, *record)) {
                throw std::runtime_error("Recording changed after opening");
            }
            // The exchange empties main, so the next record is taken as a raw block again.
            return add(completeRecord(std::exchange(main, nullptr), std::move(record), false));
        }
        if (channelId.empty()) {
            channelId = record->channelId;
        } else if (record->channelId != channelId) {
            return true;
        }
        if (paired) {
            main = std::move(record);
            return true;
        }
        return add(completeRecord(std::move(record), nullptr, entry.derived));
    });
    // Also catches a page that ends with a block still held in main, since that block never
    // reached the run.
    if (!run || run->records() != entry.records) {
        throw std::runtime_error("Recording changed after opening");
    }
    return run->block();
}

// A derived entry yields the voltage block in place of the raw one. Otherwise a recorded companion
// takes precedence over deriving one, and a block with neither is returned unchanged.
SampleBlockPtr ReplayArchive::completeRecord(SampleBlockPtr block, SampleBlockPtr recordedCompanion,
                                             bool derived) const {
    // The descriptors and the set of channels are fixed before the first
    // entry exists, so they are read here without indexMutex.
    const ChannelDescriptor* channel = index_.descriptorOf(block->channelId);
    const ChannelDescriptor* voltage = index_.descriptorOf(block->channelId + kVoltageChannelSuffix);
    if (derived) {
        SampleBlockPtr derivedBlock = channel != nullptr && voltage != nullptr
                                          ? deriveVoltageBlock(*block, *channel, *voltage)
                                          : nullptr;
        if (!derivedBlock) {
            throw std::runtime_error("Cannot reconstruct recorded electrical voltage block");
        }
        return derivedBlock;
    }
    if (recordedCompanion) {
        return withVoltageCompanion(*block, std::move(recordedCompanion));
    }
    if (channel != nullptr && channel->scale.voltageInput && voltage != nullptr) {
        // A null result is tolerated here, unlike for a derived entry: the raw block is still
        // valid without its companion.
        if (SampleBlockPtr derivedBlock = deriveVoltageBlock(*block, *channel, *voltage)) {
            return withVoltageCompanion(*block, std::move(derivedBlock));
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
    // Copied while the lock is held, because the pointer refers to index data that appends can
    // change.
    return *channel;
}

} // namespace tovrin::desktop
