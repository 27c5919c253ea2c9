#pragma once

// Lets a test see that a cancel request has reached an archive, so that a
// background load can be cancelled at a known point without timing, how
// much of the index and of the file the queries and the learning pass
// looked at (entries, blocks read, samples the statistics walked), and when
// the archive's background work is over.

#include "recording/replay_archive.h"

namespace tovrin::desktop {

struct ReplayArchiveProbe {
    static bool cancelRequested(const ReplayArchive& archive) { return archive.cancelRequested_.load(); }
    static std::uint64_t entriesTouched(const ReplayArchive& archive) { return archive.entriesTouched_.load(); }
    static std::uint64_t blocksRead(const ReplayArchive& archive) { return archive.blocksRead_.load(); }
    static std::uint64_t samplesWalked(const ReplayArchive& archive) { return archive.samplesWalked_.load(); }
    // The blocks the learning pass after an open from the tail index holds,
    // and how many it has read.
    static std::size_t blocksToLearn(const ReplayArchive& archive) {
        return archive.learning_ ? archive.learning_->size() : 0;
    }
    static std::uint64_t blocksLearned(const ReplayArchive& archive) { return archive.blocksLearned_.load(); }
    // Waits until the archive's loader thread, if it has one, has ended.
    static void waitForLoader(ReplayArchive& archive) {
        if (archive.loaderThread_.joinable()) {
            archive.loaderThread_.join();
        }
    }
};

} // namespace tovrin::desktop
