#pragma once

// The program: a version print, an interactive run with the main window, or
// an unattended self-test run, ending with the process exit code.

namespace tovrin::desktop {

int runProgram(int argc, char* argv[]);

} // namespace tovrin::desktop
