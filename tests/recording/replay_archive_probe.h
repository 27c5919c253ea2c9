#pragma once

// Lets a test see that a cancel request has reached an archive, so that a
// background load can be cancelled at a known point without timing.

#include "recording/replay_archive.h"

namespace tovrin::desktop {

struct ReplayArchiveProbe {
    static bool cancelRequested(const ReplayArchive& archive) { return archive.cancelRequested_.load(); }
};

} // namespace tovrin::desktop
