// The scan of a recording for replay: every block the reader delivers is held
// back by one, so that a raw block can be paired with the recorded voltage
// block that follows it, or given a voltage block derived from its codes.
#include "recording/replay_archive.h"

#include "core/voltage_companion.h"

#include <limits>

namespace tovrin::desktop {
RecordingScanResult ReplayArchive::scanWithReader(RecordingReader& reader, const ReplayBlockSink& sink,
                                                  const RecordingMetadataParser& parser, const ScanControl& control) {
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
                if (channel->scale.voltageInput) {
                    sink(pendingLocation, nextLocation, withVoltageCompanion(*pending, next), false);
                    return;
                }
            } else if (const ChannelDescriptor* voltage = index_.voltageChannelOf(pending->channelId)) {
                if (SampleBlockPtr derived = deriveVoltageBlock(*pending, *channel, *voltage)) {
                    sink(pendingLocation, none,
                         channel->scale.voltageInput ? withVoltageCompanion(*pending, derived) : pending, false);
                    sink(pendingLocation, none, derived, true);
                    return;
                }
            }
        }
        sink(pendingLocation, none, pending, false);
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
