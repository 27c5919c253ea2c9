// The scan of a recording for replay: every block the reader delivers is held
// back by one, so that a raw block can be paired with the recorded voltage
// block that follows it, or given a voltage block derived from its codes.
#include "core/voltage_companion.h"
#include "recording/record_block_recycler.h"
#include "recording/replay_archive.h"
#include "recording/replay_run_join.h"

#include <limits>
#include <string>
#include <vector>

namespace tovrin::desktop {
namespace {

// The block with its voltage companion attached. The reader fills every block
// it hands to the scan as a block of its own (never a const object), so while
// only the scan and the recycler it lent the reader hold it, the companion is
// attached to the block itself instead of to a copy.
SampleBlockPtr attachCompanion(SampleBlockPtr& block, SampleBlockPtr companion, const RecordBlockRecycler& recycler) {
    if (!recycler.onlyHeldBy(block)) {
        return withVoltageCompanion(*block, std::move(companion));
    }
    std::shared_ptr<SampleBlock> attached = std::const_pointer_cast<SampleBlock>(std::move(block));
    attached->companion = std::move(companion);
    return attached;
}

// A channel's descriptor and its voltage channel's, looked up once per scan
// instead of once per block: a recording's blocks come round its few
// channels in turn, so the search starts after the channel found last.
class ChannelLookups {
public:
    struct Found {
        const ChannelDescriptor* channel = nullptr;
        const ChannelDescriptor* voltage = nullptr;
    };

    Found of(const ReplayIndex& index, const std::string& id) {
        for (std::size_t k = 0; k < found_.size(); ++k) {
            const std::size_t at = (last_ + 1 + k) % found_.size();
            if (ids_[at] == id) {
                last_ = at;
                return found_[at];
            }
        }
        const Found found{index.descriptorOf(id), index.voltageChannelOf(id)};
        if (index.resolved()) { // the channels are fixed from then on
            ids_.push_back(id);
            found_.push_back(found);
            last_ = found_.size() - 1;
        }
        return found;
    }

private:
    std::vector<std::string> ids_;
    std::vector<Found> found_;
    std::size_t last_ = 0;
};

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
    ChannelLookups lookups;
    RecordBlockRecycler recycler;

    // Hands the pending block on, given the block that follows it (null at the end).
    // The descriptors are fixed once resolved, so they are looked up without indexMutex.
    const auto deliverPending = [&](const SampleBlockPtr& next, const RecordingLocation& nextLocation) {
        if (!pending) {
            return;
        }
        const ChannelLookups::Found found = lookups.of(index_, pending->channelId);
        if (const ChannelDescriptor* channel = found.channel) {
            if (next && isVoltageCompanion(*pending, *next)) {
                // Runs stay within a page, so a companion in the next page pairs but joins nothing.
                const SampleBlock* joinable =
                    nextLocation.frameOffset == pendingLocation.frameOffset ? next.get() : nullptr;
                if (channel->scale.voltageInput) {
                    sink({pendingLocation, nextLocation, attachCompanion(pending, next, recycler), false, joinable});
                } else {
                    sink({pendingLocation, none, std::move(pending), false, joinable});
                }
                return;
            }
            if (const ChannelDescriptor* voltage = found.voltage) {
                // Into a recycled block: its samples' memory is already the process's.
                std::shared_ptr<SampleBlock> made = recycler.take(false);
                if (deriveVoltageBlockInto(*pending, *channel, *voltage, *made)) {
                    const SampleBlockPtr derived = std::move(made);
                    sink({pendingLocation, none,
                          channel->scale.voltageInput ? attachCompanion(pending, derived, recycler) : pending,
                          false, nullptr});
                    sink({pendingLocation, none, derived, true, nullptr});
                    return;
                }
            }
        }
        sink({pendingLocation, none, std::move(pending), false, nullptr});
    };

    // Only this thread changes the index while it scans, so whether it is
    // resolved is asked without the lock.
    const auto resolveUnlessDone = [&](const std::string& metadata) {
        if (!parser || index_.resolved()) {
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
        std::numeric_limits<std::uint64_t>::max(), control, &recycler);
    deliverPending(nullptr, none);
    pending.reset();
    // A recording without blocks still has its channels.
    resolveUnlessDone(result.metadata);
    return result;
}

} // namespace tovrin::desktop
