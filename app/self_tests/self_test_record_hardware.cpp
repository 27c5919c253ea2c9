// --record-hardware: five seconds of the connected instrument recorded, then
// the file judged as a user would meet it: opened in replay once the writer
// has finished it, counted once its load has ended, and exported as CSV.
#include "app/self_tests/self_test_steps.h"

#include "app/launch/exit_codes.h"
#include "app/self_tests/recorded_replay_wait.h"
#include "app/self_tests/self_test_files.h"
#include "app/self_tests/self_test_reports.h"
#include "app/self_tests/self_test_run.h"
#include "core/translation.h"
#include "desktop/window/main_window.h"

#include <chrono>
#include <memory>
#include <optional>

namespace tovrin::desktop {

namespace {

constexpr int kHardwareStartRecordingMs = 400;
constexpr int kHardwareStopRecordingMs = 5400;

// When the recording started, on the steady clock; empty until it has.
using RecordingStart = std::shared_ptr<std::optional<SteadyClock::TimePoint>>;

// The state at the end of the recording, before the acquisition stops.
struct RecordingEnd {
    double seconds = 0.0; // recorded
    QString error;
    std::uint64_t refreshes = 0;
    std::int64_t longestIntervalMs = 0;
    bool liveImageSaved = false;
};

void startRecording(SelfTestRun& run, const QString& path, const RecordingStart& started) {
    Controller& controller = run.window().controller();
    if (const std::string failure = controller.snapshot().failureText; !failure.empty()) {
        run.fail(kExitHardwareRecordingFailed, tr("仪器记录未能开始：%1").arg(QString::fromStdString(failure)));
    } else if (!controller.startRecording(path)) {
        run.fail(kExitHardwareRecordingFailed, tr("仪器记录未能开始：%1").arg(run.controllerMessage()));
    } else {
        *started = systemSteadyClock()->now();
    }
    // From here the refresh counts its ticks and their longest interval.
    controller.resetRefreshStatistics();
}

HardwareRecordingFindings judge(MainWindow& window, const QString& path, const RecordingEnd& end,
                                const RecordedReplay& outcome) {
    Controller& controller = window.controller();
    HardwareRecordingFindings findings;
    findings.device = controller.deviceDescription();
    findings.error = end.error;
    findings.uiRefreshes = end.refreshes;
    findings.longestUiIntervalMs = end.longestIntervalMs;
    findings.recordedSeconds = end.seconds;
    if (outcome.opened) {
        findings.counts = countRecordedSamples(controller);
        findings.promisedSamples = promisedSamples(controller.replayChannels(), end.seconds);
        findings.csv = controller.exportChannelCsv(path + QStringLiteral(".csv"), controller.selectedChannelId());
    }
    findings.complete = outcome.opened && outcome.complete && !outcome.timedOut && findings.counts.readable;
    const std::vector<ChannelDescriptor>& channels = controller.visibleChannels();
    if (!channels.empty()) {
        findings.unit = QString::fromStdString(channels.front().sensor.unit);
        findings.scaleValid = channels.front().scale.valid;
    }
    return findings;
}

void validate(SelfTestRun& run, const QString& path, const RecordingEnd& end, const RecordedReplay& outcome) {
    MainWindow& window = run.window();
    const HardwareRecordingFindings findings = judge(window, path, end, outcome);
    const QString reportPath = path + QStringLiteral(".report.json");
    if (const FileWrite report = writeJsonReport(reportPath, hardwareRecordingReport(findings)); !report.written()) {
        run.fail(kExitHardwareReportNotWritten, tr("报告未写入：%1").arg(report.failure));
        return;
    }
    const QString replayImage = path + QStringLiteral(".replay.png");
    const bool replayImageSaved = saveWidgetImage(window, replayImage).written();
    if (findings.passed()) {
        // Only what was written: the images are kept for a person to look at
        // and do not decide the run.
        QStringList written{path, path + QStringLiteral(".csv"), reportPath};
        if (end.liveImageSaved) {
            written.append(path + QStringLiteral(".live.png"));
        }
        if (replayImageSaved) {
            written.append(replayImage);
        }
        run.pass(writtenFiles(written));
    } else {
        // Samples that did not come are the one shortfall with a code of its own.
        run.fail(findings.passedButForSamples() ? kExitHardwareSamplesShort : kExitHardwareReportFailed,
                 tr("仪器记录未通过检查：%1（详见 %2）").arg(hardwareRecordingShortfall(findings), reportPath));
    }
}

void stopRecording(SelfTestRun& run, const QString& path, const RecordingStart& started) {
    MainWindow& window = run.window();
    Controller& controller = window.controller();
    RecordingEnd end;
    if (*started) {
        end.seconds = std::chrono::duration<double>(systemSteadyClock()->now() - **started).count();
    }
    end.error = QString::fromStdString(controller.snapshot().failureText);
    end.refreshes = controller.refreshCount();
    end.longestIntervalMs = controller.longestRefreshIntervalMs();
    end.liveImageSaved = saveWidgetImage(window, path + QStringLiteral(".live.png")).written();
    controller.stopAcquisition();
    auto wait = std::make_shared<RecordedReplayWait>(
        std::make_shared<ControllerProgressView>(controller),
        [&window, path] { return window.openRecordingFile(path); }, systemSteadyClock());
    runRecordedReplayWait(&run, std::move(wait), [&run, path, end](const RecordedReplay& outcome) {
        validate(run, path, end, outcome);
    });
}

} // namespace

void armRecordHardware(SelfTestRun& run, const QString& path) {
    run.window().controller().startPreview();
    auto started = std::make_shared<std::optional<SteadyClock::TimePoint>>();
    run.after(kHardwareStartRecordingMs, [&run, path, started] { startRecording(run, path, started); });
    run.after(kHardwareStopRecordingMs, [&run, path, started] { stopRecording(run, path, started); });
}

} // namespace tovrin::desktop
