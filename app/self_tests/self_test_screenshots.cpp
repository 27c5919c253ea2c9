// The three screenshot modes: the window as a user would see it, with the
// metadata a recording would store or a report of the start-up.
#include "app/self_tests/self_test_steps.h"

#include "app/launch/command_line.h"
#include "app/launch/exit_codes.h"
#include "app/self_tests/self_test_files.h"
#include "app/self_tests/self_test_reports.h"
#include "app/self_tests/self_test_run.h"
#include "core/translation.h"
#include "desktop/window/main_window.h"
#include "desktop/window/window_sizes.h"
#include "desktop/window/workspace_numbering.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>

#include <optional>

namespace tovrin::desktop {

namespace {

constexpr int kConfigScreenshotMs = 500;
constexpr int kStartupScreenshotMs = 3500;
constexpr int kScreenshotMs = 1200;

// The window size that Qt's -qwindowgeometry asked for, "WIDTHxHEIGHT" at
// the start of its value. Qt takes its options out of the arguments it
// keeps, so they are read from the process's own command line.
std::optional<QSize> askedWindowSize() {
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QStringList arguments;
    for (const QByteArray& argument : file.readAll().split('\0')) {
        arguments.append(QString::fromLocal8Bit(argument));
    }
    arguments.removeLast(); // after the last argument's terminating zero
    QCommandLineParser parser;
    const CommandLineOptions options;
    addCommandLineOptions(parser, options);
    if (!parser.parse(arguments)) {
        return std::nullopt;
    }
    static const QRegularExpression size(QStringLiteral("^\\s*(\\d+)[xX](\\d+)"));
    const QRegularExpressionMatch match = size.match(parser.value(QStringLiteral("qwindowgeometry")));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

// Without a display the window stands on the offscreen platform's
// placeholder screen, smaller than the least size, and has fitted itself
// into it, cutting its texts. A screenshot shows it as it is built instead,
// or at the size the command line asked for where the window allows that:
// set once the window's own fit has run, long before the picture is taken.
void showAtItsOwnSize(SelfTestRun& run) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        return;
    }
    const std::optional<QSize> asked = askedWindowSize();
    const QSize size = asked ? asked->expandedTo(kWindowLeastSize) : kWindowBuiltSize;
    run.after(0, [&run, size] { run.window().resize(size); });
}

} // namespace

void armConfigScreenshot(SelfTestRun& run, const QString& path, bool calibration) {
    showAtItsOwnSize(run);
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
    showAtItsOwnSize(run);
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
    showAtItsOwnSize(run);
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
