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
    visitWith(reader_, callback, ScanControl{});
}

void ReplayArchive::visitWithOwnReader(const std::function<void(const SampleBlockPtr&)>& callback,
                                       const ScanControl& control) {
    RecordingReader reader(path_.string());
    visitWith(reader, callback, control);
}

void ReplayArchive::visitWith(RecordingReader& reader, const std::function<void(const SampleBlockPtr&)>& callback,
                              const ScanControl& control) {
    RecordingScanResult opened;
    std::optional<std::uint64_t> extent;
    {
        const std::lock_guard indexLock(indexMutex_);
        opened = scanResult_;
        extent = openedExtent_;
    }
    // A cancelled load stopped somewhere in the file: the whole file is read,
    // and only its metadata can be compared.
    const bool loadCancelled = endedEarly_.load(std::memory_order_relaxed);
    if (loadCancelled) {
        extent.reset();
    }
    std::uint64_t bytesRead = 0;
    bool beyondExtent = false;
    bool cancelled = false;
    ScanControl watched;
    watched.progress = [&bytesRead, &control](const ScanProgress& progress) {
        bytesRead = progress.bytesDone;
        if (control.progress) {
            control.progress(progress);
        }
    };
    watched.cancelled = [&cancelled, &beyondExtent, &control] {
        cancelled = cancelled || (control.cancelled && control.cancelled());
        return cancelled || beyondExtent;
    };
    RecordingScanResult result;
    try {
        result = scanWithReader(
            reader,
            [&](const RecordingLocation& location, const RecordingLocation&, const SampleBlockPtr& block, bool) {
                if (extent && location.frameOffset >= *extent) {
                    beyondExtent = true;
                    return;
                }
                callback(block);
            },
            nullptr, watched);
    } catch (const std::exception&) {
        // A reading cancelled before the metadata frame leaves the reader
        // nothing to check; a cancel is never a failure.
        if (!cancelled) {
            throw;
        }
    }
    if (cancelled) {
        return;
    }
    bool same = result.metadata == opened.metadata;
    if (extent) {
        same = same && bytesRead >= *extent;
    } else if (!loadCancelled) {
        same = same && result.complete == opened.complete && result.stopReason == opened.stopReason;
    }
    if (!same) {
        throw std::runtime_error("Recording changed after opening");
    }
}

} // namespace tovrin::desktop
