// Reading an opened recording again (the CSV export and the replay points
// do): a second scan of the same path, which must find what the archive
// indexed. A recording still being written has grown since it was opened;
// the second reading stops where the open stopped, so that an export holds
// what the replay shows.
#include "recording/replay_archive.h"

#include <stdexcept>

namespace tovrin::desktop {

void ReplayArchive::visit(const std::function<void(const SampleBlockPtr&)>& callback) {
    const std::lock_guard readerLock(readerMutex_);
    RecordingScanResult opened;
    std::optional<std::uint64_t> extent;
    {
        const std::lock_guard indexLock(indexMutex_);
        opened = scanResult_;
        extent = openedExtent_;
    }
    // A cancelled load stopped somewhere in the file: the whole file is read,
    // and only its metadata can be compared.
    const bool cancelled = endedEarly_.load(std::memory_order_relaxed);
    if (cancelled) {
        extent.reset();
    }
    std::uint64_t bytesRead = 0;
    bool beyondExtent = false;
    ScanControl control;
    control.progress = [&bytesRead](const ScanProgress& progress) { bytesRead = progress.bytesDone; };
    control.cancelled = [&beyondExtent] { return beyondExtent; };
    const RecordingScanResult result = scanWithReader(
        reader_,
        [&](const RecordingLocation& location, const RecordingLocation&, const SampleBlockPtr& block, bool) {
            if (extent && location.frameOffset >= *extent) {
                beyondExtent = true;
                return;
            }
            callback(block);
        },
        nullptr, control);
    bool same = result.metadata == opened.metadata;
    if (extent) {
        same = same && bytesRead >= *extent;
    } else if (!cancelled) {
        same = same && result.complete == opened.complete && result.stopReason == opened.stopReason;
    }
    if (!same) {
        throw std::runtime_error("Recording changed after opening");
    }
}

} // namespace tovrin::desktop
