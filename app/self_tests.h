#pragma once

// The unattended self-test modes: each runs a short fixed sequence of steps
// on the window and its controller and ends the process with an exit code.

#include "app/command_line.h"

#include <optional>

class QCommandLineParser;

namespace tovrin::desktop {

class MainWindow;

// Arms the steps of every self-test option the launch names, in the order
// --config-screenshot, --startup-screenshot, --record-hardware, --screenshot,
// --record-demo, to run once the event loop starts. Returns the exit code
// when the launch must end at once instead.
std::optional<int> armSelfTests(MainWindow& window, const QCommandLineParser& parser, const LaunchRequest& request);

// The sensor-settings write-back check, run before the window is shown;
// returns the exit code.
int verifySensorSettings(MainWindow& window, const LaunchRequest& request);

} // namespace tovrin::desktop
