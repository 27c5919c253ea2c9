// --verify-sensor-settings: the write-back check before any window shows,
// its report and its line on the terminal.
#include "app/self_tests/self_tests.h"

#include "app/launch/exit_codes.h"
#include "app/launch/terminal_lines.h"
#include "app/self_tests/self_test_files.h"
#include "app/self_tests/self_test_run.h"
#include "app/self_tests/sensor_settings_write_back.h"
#include "app/signals/termination_signals.h"
#include "core/translation.h"
#include "desktop/window/main_window.h"

#include <QJsonDocument>

#include <optional>

namespace tovrin::desktop {

namespace {

// No event loop runs during the check, so a signal is looked for between
// its steps: never in the middle of the write-back, which leaves the
// instrument as it was found.
std::optional<int> endIfInterrupted(TerminationSignals& terminationSignals) {
    const std::optional<int> signalNumber = terminationSignals.takeArrived();
    if (!signalNumber) {
        return std::nullopt;
    }
    sayWhyItEnds(selfTestInterruptedText(*signalNumber));
    return kExitSelfTestInterrupted;
}

} // namespace

int verifySensorSettings(MainWindow& window, const LaunchRequest& request, TerminationSignals& terminationSignals) {
    Controller& controller = window.controller();
    if (const std::optional<int> interrupted = endIfInterrupted(terminationSignals)) {
        return *interrupted;
    }
    const SensorSettingsWriteBack check = writeBackSensorSettings(controller);
    if (const std::optional<int> interrupted = endIfInterrupted(terminationSignals)) {
        return *interrupted;
    }
    const QJsonObject report{
        {QStringLiteral("passed"), check.passed},
        {QStringLiteral("serialPreserved"), check.serialPreserved},
        {QStringLiteral("metadata"),
         QJsonDocument::fromJson(controller.buildRecordingMetadata().toUtf8()).object()},
    };
    const QString reportPath = request.verifySensorSettings.value_or(QString());
    if (const FileWrite file = writeJsonReport(reportPath, report); !file.written()) {
        sayWhyItEnds(tr("报告未写入：%1").arg(file.failure));
        return kExitSensorReportNotWritten;
    }
    if (!check.passed) {
        sayWhyItEnds(check.shortfall);
        return kExitSensorSettingsFailed;
    }
    sayWhatWasWritten(reportPath);
    return kExitSuccess;
}

} // namespace tovrin::desktop
