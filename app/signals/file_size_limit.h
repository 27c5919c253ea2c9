#pragma once

// A file-size limit (ulimit -f, a limits.conf or service entry) is crossed
// by a write that would make a file larger than it allows. The system then
// sends SIGXFSZ, whose default action ends the process at once, without a
// word, a recording's footer or the session log's end. Ignored, the signal
// leaves the write failing with EFBIG, which the recording's writer and the
// session log meet as any other refusal of the disk.

namespace tovrin::desktop {

// Ignores SIGXFSZ for the whole process; set before any thread writes.
void meetFileSizeLimitAsAWriteError();

} // namespace tovrin::desktop
