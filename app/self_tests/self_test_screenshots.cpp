// The three screenshot modes: the window as a user would see it, with the
// metadata a recording would store or a report of the start-up.
#include "app/self_tests/self_test_steps.h"

#include "app/launch/exit_codes.h"
#include "app/self_tests/self_test_files.h"
#include "app/self_tests/self_test_reports.h"
#include "app/self_tests/self_test_run.h"
#include "core/translation.h"
#include "desktop/window/main_window.h"
#include "desktop/window/workspace_numbering.h"

namespace tovrin::desktop {

namespace {

constexpr int kConfigScreenshotMs = 500;
constexpr int kStartupScreenshotMs = 3500;
constexpr int kScreenshotMs = 1200;

} // namespace

void armConfigScreenshot(SelfTestRun& run, const QString& path, bool calibration) {
    run.window().setWorkspace(static_cast<int>(calibration ? Workspace::Calibration : Workspace::Configuration));
    run.after(kConfigScreenshotMs, [&run, path] {
        MainWindow& window = run.window();
        const QString metadataPath = path + QStringLiteral(".metadata.json");
        const FileWrite image = saveWidgetImage(window, path);
        const FileWrite metadata = writeWholeFile(metadataPath, window.controller().buildRecordingMetadata().toUtf8());
        if (!image.written()) {
            run.fail(kExitScreenshotNotWritten, tr("截图未写入：%1").arg(image.failure));
        } else if (!metadata.written()) {
            run.fail(kExitScreenshotNotWritten, tr("元数据未写入：%1").arg(metadata.failure));
        } else {
            run.pass(writtenFiles({path, metadataPath}));
        }
    });
}

void armStartupScreenshot(SelfTestRun& run, const QString& path) {
    run.after(kStartupScreenshotMs, [&run, path] {
        MainWindow& window = run.window();
        const QString reportPath = path + QStringLiteral(".json");
        if (const FileWrite image = saveWidgetImage(window, path); !image.written()) {
            run.fail(kExitScreenshotNotWritten, tr("截图未写入：%1").arg(image.failure));
        } else if (const FileWrite report = writeJsonReport(reportPath, startupReport(window)); !report.written()) {
            run.fail(kExitScreenshotNotWritten, tr("报告未写入：%1").arg(report.failure));
        } else {
            run.pass(writtenFiles({path, reportPath}));
        }
    });
}

void armScreenshot(SelfTestRun& run, const QString& path) {
    run.window().controller().startPreview();
    run.after(kScreenshotMs, [&run, path] {
        if (const FileWrite image = saveWidgetImage(run.window(), path); !image.written()) {
            run.fail(kExitScreenshotNotWritten, tr("截图未写入：%1").arg(image.failure));
        } else {
            run.pass(path);
        }
    });
}

} // namespace tovrin::desktop
