#pragma once

// The program: a version print, an interactive run with the main window, or
// an unattended self-test run, ending with the process exit code.

#include <functional>

namespace tovrin::desktop {

class MainWindow;

// beforeEventLoop, when set, sees the window of an interactive run just
// before the event loop starts (the start-up benchmark watches its first
// paint through it).
int runProgram(int argc, char* argv[], const std::function<void(MainWindow&)>& beforeEventLoop = {});

} // namespace tovrin::desktop
