// The three screenshot modes: the window as a user would see it, with the
// metadata a recording would store or a report of the start-up.
#include "app/self_test_steps.h"

#include "app/exit_codes.h"
#include "app/self_test_files.h"
#include "app/self_test_reports.h"
#include "app/self_test_run.h"
#include "desktop/window/main_window.h"
#include "desktop/window/workspace_numbering.h"

namespace tovrin::desktop {

namespace {

// Milliseconds from arming to the image. If all three modes are armed together, the configuration
// image at 500 ends the run, and the steps at 1200 and 3500 are skipped.
constexpr int kConfigScreenshotMs = 500;
constexpr int kStartupScreenshotMs = 3500;
constexpr int kScreenshotMs = 1200;

} // namespace

void armConfigScreenshot(SelfTestRun& run, const QString& path, bool calibration) {
    // Switched at arming rather than in the step, so the window has the whole delay to settle in
    // the chosen workspace.
    run.window().setWorkspace(static_cast<int>(calibration ? Workspace::Calibration : Workspace::Configuration));
    run.after(kConfigScreenshotMs, [&run, path] {
        MainWindow& window = run.window();
        const bool imageSaved = saveWidgetImage(window, path);
        // Tried even when the image failed, so the metadata may exist without it; success needs
        // both. For shot.png it goes to shot.png.metadata.json.
        const bool metadataSaved = writeWholeFile(path + QStringLiteral(".metadata.json"),
                                                  window.controller().buildRecordingMetadata().toUtf8());
        run.end(imageSaved && metadataSaved ? kExitSuccess : kExitScreenshotNotWritten);
    });
}

void armStartupScreenshot(SelfTestRun& run, const QString& path) {
    run.after(kStartupScreenshotMs, [&run, path] {
        MainWindow& window = run.window();
        // Here the report is written only after the image was saved, since && stops at the first
        // failure. For shot.png it goes to shot.png.json.
        const bool saved = saveWidgetImage(window, path) &&
                           writeJsonReport(path + QStringLiteral(".json"), startupReport(window));
        run.end(saved ? kExitSuccess : kExitScreenshotNotWritten);
    });
}

void armScreenshot(SelfTestRun& run, const QString& path) {
    // The preview starts at arming, so it has had about 1200 ms to run when the image is taken.
    run.window().controller().startPreview();
    run.after(kScreenshotMs, [&run, path] {
        run.end(saveWidgetImage(run.window(), path) ? kExitSuccess : kExitScreenshotNotWritten);
    });
}

} // namespace tovrin::desktop
