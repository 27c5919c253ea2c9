// Reading a whole opened recording again (the CSV export and the replay
// points do): a second scan of the same path, which must find the file the
// archive indexed.
#include "recording/replay_archive.h"

#include <stdexcept>

namespace tovrin::desktop {

void ReplayArchive::visit(const std::function<void(const SampleBlockPtr&)>& callback) {
    const std::lock_guard readerLock(readerMutex_);
    const RecordingScanResult result = scanWithReader(
        reader_,
        [&callback](const RecordingLocation&, const RecordingLocation&, const SampleBlockPtr& block, bool) {
            callback(block);
        },
        nullptr, ScanControl{});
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
