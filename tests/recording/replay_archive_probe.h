#pragma once

// Lets a test see that a cancel request has reached an archive, so that a
// background load can be cancelled at a known point without timing, and how
// much of the index and of the file the queries looked at.

#include "recording/replay_archive.h"

namespace tovrin::desktop {

struct ReplayArchiveProbe {
    static bool cancelRequested(const ReplayArchive& archive) { return archive.cancelRequested_.load(); }
    static std::uint64_t entriesTouched(const ReplayArchive& archive) { return archive.entriesTouched_.load(); }
    static std::uint64_t blocksRead(const ReplayArchive& archive) { return archive.blocksRead_.load(); }
};

} // namespace tovrin::desktop
