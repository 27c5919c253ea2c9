#pragma once

// The unattended self-test modes: each runs a short fixed sequence of steps
// on the window and its controller and ends the process with an exit code.
//   self_tests.cpp             arming the modes a launch names
//   self_test_steps.h          the steps of each windowed mode
//   sensor_settings_check.cpp  the write-back check without a window, and its report

#include "app/launch/command_line.h"

namespace tovrin::desktop {

class MainWindow;
class SelfTestRun;
class TerminationSignals;

// Arms the steps of every self-test option the launch names, in the order
// --config-screenshot, --startup-screenshot, --record-hardware, --screenshot,
// --record-demo, to run once the event loop starts; the first step that
// ends the run sets the exit code. The run, a child of the window; none
// when the launch names no such option.
SelfTestRun* armSelfTests(MainWindow& window, const LaunchRequest& request);

// The sensor-settings write-back check, run before the window is shown;
// returns the exit code: 0 passed, 10 not passed, 11 report not written, 17
// a termination signal came before its report was written.
int verifySensorSettings(MainWindow& window, const LaunchRequest& request, TerminationSignals& terminationSignals);

} // namespace tovrin::desktop
