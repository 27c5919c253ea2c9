// The scan of a recording for replay: every block the reader delivers is held
// back by one, so that a raw block can be paired with the recorded voltage
// block that follows it, or given a voltage block derived from its codes.
#include "core/voltage_companion.h"
#include "recording/replay_archive.h"
#include "recording/replay_run_join.h"

#include <limits>

namespace tovrin::desktop {
namespace {

// The block with its voltage companion attached. The reader makes every block
// it hands to the scan afresh (never as a const object), so while the scan
// holds the only reference, the block gives up its samples and id to the
// new one instead of having them copied.
SampleBlockPtr attachCompanion(SampleBlockPtr& block, SampleBlockPtr companion) {
    if (block.use_count() != 1) {
        return withVoltageCompanion(*block, std::move(companion));
    }
    auto attached = std::make_shared<SampleBlock>(std::move(*std::const_pointer_cast<SampleBlock>(block)));
    block.reset();
    attached->companion = std::move(companion);
    return attached;
}

} // namespace

RecordingScanResult ReplayArchive::scanWithReader(RecordingReader& reader, const ReplayBlockSink& sink,
                                                  const RecordingMetadataParser& parser,
                                                  const ScanControl& control) {
    return scanRecords(
        reader,
        [&sink](const ReplayRecordPiece& piece) {
            sink(piece.blockLocation, piece.companionLocation, piece.block, piece.derived);
        },
        parser, control);
}

RecordingScanResult ReplayArchive::scanRecords(RecordingReader& reader,
                                               const std::function<void(const ReplayRecordPiece&)>& sink,
                                               const RecordingMetadataParser& parser,
                                               const ScanControl& control) {
    SampleBlockPtr pending;
    RecordingLocation pendingLocation;
    const RecordingLocation none{};

    // Hands the pending block on, given the block that follows it (null at the end).
    // The descriptors are fixed once resolved, so they are looked up without indexMutex.
    const auto deliverPending = [&](const SampleBlockPtr& next, const RecordingLocation& nextLocation) {
        if (!pending) {
            return;
        }
        if (const ChannelDescriptor* channel = index_.descriptorOf(pending->channelId)) {
            if (next && isVoltageCompanion(*pending, *next)) {
                // Runs stay within a page, so a companion in the next page pairs but joins nothing.
                SampleBlockPtr joinable =
                    nextLocation.frameOffset == pendingLocation.frameOffset ? next : nullptr;
                if (channel->scale.voltageInput) {
                    sink({pendingLocation, nextLocation, attachCompanion(pending, next), false,
                          std::move(joinable)});
                } else {
                    sink({pendingLocation, none, pending, false, std::move(joinable)});
                }
                return;
            }
            if (const ChannelDescriptor* voltage = index_.voltageChannelOf(pending->channelId)) {
                if (SampleBlockPtr derived = deriveVoltageBlock(*pending, *channel, *voltage)) {
                    sink({pendingLocation, none,
                          channel->scale.voltageInput ? attachCompanion(pending, derived) : pending,
                          false, nullptr});
                    sink({pendingLocation, none, derived, true, nullptr});
                    return;
                }
            }
        }
        sink({pendingLocation, none, pending, false, nullptr});
    };

    const auto resolveUnlessDone = [&](const std::string& metadata) {
        if (!parser) {
            return;
        }
        const std::lock_guard indexLock(indexMutex_);
        resolveChannels(metadata, parser);
    };

    RecordingScanResult result = reader.scan(
        [&](const std::string& metadata, const RecordingLocation& location, SampleBlockPtr block) {
            resolveUnlessDone(metadata);
            deliverPending(block, location);
            pending = std::move(block);
            pendingLocation = location;
        },
        std::numeric_limits<std::uint64_t>::max(), control);
    deliverPending(nullptr, none);
    pending.reset();
    // A recording without blocks still has its channels.
    resolveUnlessDone(result.metadata);
    return result;
}

} // namespace tovrin::desktop
