// --verify-sensor-settings: the write-back check before any window shows,
// its report and its line on the terminal.
#include "app/self_tests.h"

#include "app/exit_codes.h"
#include "app/self_test_files.h"
#include "app/sensor_settings_write_back.h"
#include "app/terminal_lines.h"
#include "core/translation.h"
#include "desktop/window/main_window.h"

#include <QJsonDocument>

namespace tovrin::desktop {

// Runs the write-back, then the report, then the verdict. The report is written before the verdict
// is acted on, so a failed check leaves its details on disk as well.
int verifySensorSettings(MainWindow& window, const LaunchRequest& request) {
    Controller& controller = window.controller();
    const SensorSettingsWriteBack check = writeBackSensorSettings(controller);
    // The metadata is built after the write-back and so describes the state it left. Text that
    // does not parse as a JSON object gives an empty object here.
    const QJsonObject report{
        {QStringLiteral("passed"), check.passed},
        {QStringLiteral("serialPreserved"), check.serialPreserved},
        {QStringLiteral("metadata"),
         QJsonDocument::fromJson(controller.buildRecordingMetadata().toUtf8()).object()},
    };
    const QString reportPath = request.verifySensorSettings.value_or(QString());
    // An unwritten report takes precedence: if the check failed too, only the report's failure
    // reaches the terminal and the exit code.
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
