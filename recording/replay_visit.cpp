// Reading a whole opened recording again (the CSV export and the replay
// points do): a second scan of the same path, which must find the file the
// archive indexed.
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
    bool cancelled = false;
    ScanControl watched;
    watched.progress = control.progress;
    watched.cancelled = [&cancelled, &control] {
        cancelled = cancelled || (control.cancelled && control.cancelled());
        return cancelled;
    };
    RecordingScanResult result;
    try {
        result = scanWithReader(
            reader,
            [&callback](const RecordingLocation&, const RecordingLocation&, const SampleBlockPtr& block, bool) {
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
    RecordingScanResult opened;
    {
        const std::lock_guard indexLock(indexMutex_);
        opened = scanResult_;
    }
    // A cancelled load stopped somewhere in the file, so only its metadata
    // can be compared.
    const bool sameEnd = endedEarly_.load(std::memory_order_relaxed) ||
                         (result.complete == opened.complete && result.stopReason == opened.stopReason);
    if (result.metadata != opened.metadata || !sameEnd) {
        throw std::runtime_error("Recording changed after opening");
    }
}

} // namespace tovrin::desktop
