// --verify-sensor-settings: the selected channel's sensor settings, as the
// instrument stores them, written back unchanged and read back, before any
// window shows.
#include "app/self_tests.h"

#include "app/controller_message_watch.h"
#include "app/exit_codes.h"
#include "app/self_test_files.h"
#include "app/self_test_run.h"
#include "app/termination_signals.h"
#include "app/terminal_lines.h"
#include "core/translation.h"
#include "desktop/window/main_window.h"

#include <QJsonDocument>

#include <optional>

namespace tovrin::desktop {

namespace {

bool sameBridgeSettings(const std::optional<BridgeSettings>& before, const std::optional<BridgeSettings>& after) {
    if (before.has_value() != after.has_value()) {
        return false;
    }
    // Exact: the instrument must give back the very numbers it was given.
    return !before || (before->unitCode == after->unitCode && before->sensitivityMvPerV == after->sensitivityMvPerV &&
                       before->range == after->range && before->valid == after->valid);
}

std::optional<SensorInfo> selectedSensor(const Controller& controller) {
    const ChannelDescriptor* channel = controller.selectedChannel();
    return channel != nullptr ? std::optional<SensorInfo>(channel->sensor) : std::nullopt;
}

// The sensor settings the instrument itself stores for the selected channel.
// A TEDS sensor read at connection stands in for them on the channel; it is
// set aside first, as writing its values would change the instrument.
std::optional<SensorInfo> storedSensor(Controller& controller) {
    if (controller.hasTedsParameters() && !controller.restoreDeviceSensorParameters()) {
        return std::nullopt;
    }
    return selectedSensor(controller);
}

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
    const ControllerMessageWatch messages(controller);
    if (const std::optional<int> interrupted = endIfInterrupted(terminationSignals)) {
        return *interrupted;
    }
    // Without a selected channel there is nothing to write back: not passed.
    const std::optional<SensorInfo> before = storedSensor(controller);
    bool written = false;
    QString shortfall;
    if (before && before->bridgeSettings && before->bridgeSettings->valid) {
        const BridgeSettings settings = *before->bridgeSettings;
        written = controller.writeSensorSettings(settings, std::nullopt) ||
                  controller.writeSensorSettings(settings, std::nullopt);
        if (!written) {
            shortfall = tr("传感器参数写回失败：%1").arg(messages.latest());
        }
    } else {
        shortfall = tr("所选通道没有仪器保存的传感器参数可写回");
    }
    const std::optional<SensorInfo> after = selectedSensor(controller);
    const bool serialPreserved = before && after && before->serial == after->serial;
    const bool passed = written && serialPreserved && before->unit == after->unit &&
                        sameBridgeSettings(before->bridgeSettings, after->bridgeSettings);
    if (written && !passed) {
        shortfall = tr("读回的传感器参数与写回前不一致");
    }
    if (const std::optional<int> interrupted = endIfInterrupted(terminationSignals)) {
        return *interrupted;
    }
    const QJsonObject report{
        {QStringLiteral("passed"), passed},
        {QStringLiteral("serialPreserved"), serialPreserved},
        {QStringLiteral("metadata"),
         QJsonDocument::fromJson(controller.buildRecordingMetadata().toUtf8()).object()},
    };
    const QString reportPath = request.verifySensorSettings.value_or(QString());
    if (const FileWrite file = writeJsonReport(reportPath, report); !file.written()) {
        sayWhyItEnds(tr("报告未写入：%1").arg(file.failure));
        return kExitSensorReportNotWritten;
    }
    if (!passed) {
        sayWhyItEnds(shortfall);
        return kExitSensorSettingsFailed;
    }
    sayWhatWasWritten(reportPath);
    return kExitSuccess;
}

} // namespace tovrin::desktop
