#pragma once

// The process exit codes of the program, one name each. 9 is not used.

namespace tovrin::desktop {

enum ExitCode : int {
    kExitSuccess = 0,
    kExitUsage = 1,                    // parser error, several recordings or ports
    kExitDemoRecordingNotStarted = 2,
    kExitDemoReplayNotOpened = 3,
    kExitHardwareWithSimulation = 4,
    kExitInstrumentNotConnected = 5,
    kExitHardwareRecordingFailed = 6,
    kExitHardwareReportFailed = 7,
    kExitHardwareReportNotWritten = 8,
    kExitSensorSettingsFailed = 10,
    kExitSensorReportNotWritten = 11,
    kExitScreenshotNotWritten = 12,     // a screenshot mode's image, report or metadata file
    kExitRecordingNotOpened = 13,      // also a recording combined with acquisition or workspace options
    kExitUnsupportedLanguage = 14,
    kExitUnsupportedTheme = 15,
    kExitNoDisplay = 16,               // a window to show and no display to show it on
    kExitSelfTestInterrupted = 17,     // a self-test ended by SIGTERM, SIGINT or SIGHUP
    kExitDisplayLost = 18,             // the display's connection was lost
    kExitNoAnswer = 19,                // the running window, or the launch starting it, did not answer in time
    kExitOutputNotWritten = 20,        // the help or the version could not be written to standard output
    kExitRecordingNotWritten = 21,     // a recording's file could not be written: the demo's, or one the ending met
    kExitHardwareSamplesShort = 22,    // the hardware recording received less than its rates promise
};

} // namespace tovrin::desktop
