#pragma once

// Names the calling thread after its job, so that top -H, perf and gdb tell
// the program's threads apart. Names are cut to the 15 characters the system
// keeps.

namespace tovrin {

void nameCurrentThread(const char* name);

} // namespace tovrin
