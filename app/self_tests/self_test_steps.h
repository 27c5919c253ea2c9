#pragma once

// The steps of each self-test mode, armed on one run. Delays count from the
// arming, just before the event loop starts.
//   self_test_screenshots.cpp    --config-screenshot, --startup-screenshot, --screenshot
//   self_test_record_demo.cpp    --record-demo
//   self_test_record_hardware.cpp  --record-hardware

#include <QString>

namespace tovrin::desktop {

class SelfTestRun;

// Shows the calibration workspace with calibration, else the configuration
// workspace; at 500 ms saves the window and the metadata a recording would
// store, and ends with 0, or 12 when either was not written.
void armConfigScreenshot(SelfTestRun& run, const QString& path, bool calibration);
// At 3500 ms saves the window and the start-up report; ends with 0, or 12
// when either was not written (no report after a failed image).
void armStartupScreenshot(SelfTestRun& run, const QString& path);
// Starts the preview; at 1200 ms saves the window and ends with 0, or 12.
void armScreenshot(SelfTestRun& run, const QString& path);
// Records the simulator for a second, replays the file and ends with 0 when
// it opened complete; 2 when the recording did not start, 21 when its file
// could not be written, else 3.
void armRecordDemo(SelfTestRun& run, const QString& path);
// Records the connected instrument for five seconds, then judges the file
// through replay and CSV export and reports; ends with 0 (passed), 6 (the
// recording did not start), 7 (not passed) or 8 (report not written).
void armRecordHardware(SelfTestRun& run, const QString& path);

} // namespace tovrin::desktop
