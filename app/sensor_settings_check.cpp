// --verify-sensor-settings: the selected channel's sensor settings written
// back to the instrument unchanged and read back, before any window shows.
#include "app/self_tests.h"

#include "app/exit_codes.h"
#include "app/self_test_files.h"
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

} // namespace

int verifySensorSettings(MainWindow& window, const LaunchRequest& request) {
    Controller& controller = window.controller();
    // Without a selected channel there is nothing to write back: not passed.
    const std::optional<SensorInfo> before = selectedSensor(controller);
    bool written = false;
    if (before && before->bridgeSettings && before->bridgeSettings->valid) {
        const BridgeSettings settings = *before->bridgeSettings;
        written = controller.writeSensorSettings(settings, std::nullopt) ||
                  controller.writeSensorSettings(settings, std::nullopt);
    }
    const std::optional<SensorInfo> after = selectedSensor(controller);
    const bool serialPreserved = before && after && before->serial == after->serial;
    const bool passed = written && serialPreserved && before->unit == after->unit &&
                        sameBridgeSettings(before->bridgeSettings, after->bridgeSettings);
    const QJsonObject report{
        {QStringLiteral("passed"), passed},
        {QStringLiteral("serialPreserved"), serialPreserved},
        {QStringLiteral("metadata"),
         QJsonDocument::fromJson(controller.buildRecordingMetadata().toUtf8()).object()},
    };
    if (!writeJsonReport(request.verifySensorSettings.value_or(QString()), report)) {
        return kExitSensorReportNotWritten;
    }
    return passed ? kExitSuccess : kExitSensorSettingsFailed;
}

} // namespace tovrin::desktop
