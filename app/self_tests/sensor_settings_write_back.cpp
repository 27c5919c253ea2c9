/*
 * Checks that the selected channel's sensor settings survive being written to the instrument
 * unchanged. The sensor is copied before the write and again after it, and the two copies are
 * compared. Stored TEDS values must be set aside before the first copy, or that copy would not
 * hold the instrument's own settings.
 */
#include "app/self_tests/sensor_settings_write_back.h"

#include "app/launch/controller_message_watch.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"

#include <optional>

namespace tovrin::desktop {

namespace {

// Settings missing on both sides count as equal, missing on one side as different.
bool sameBridgeSettings(const std::optional<BridgeSettings>& before, const std::optional<BridgeSettings>& after) {
    if (before.has_value() != after.has_value()) {
        return false;
    }
    // Exact: the instrument must give back the very numbers it was given.
    return !before || (before->unitCode == after->unitCode && before->sensitivityMvPerV == after->sensitivityMvPerV &&
                       before->range == after->range && before->valid == after->valid);
}

// Hands out a copy, so the state before the write stays available for comparison whatever the
// write does to the channel.
std::optional<SensorInfo> selectedSensor(const Controller& controller) {
    const ChannelDescriptor* channel = controller.selectedChannel();
    return channel != nullptr ? std::optional<SensorInfo>(channel->sensor) : std::nullopt;
}

} // namespace

SensorSettingsWriteBack writeBackSensorSettings(Controller& controller) {
    // Created before the first operation, so that a message from a failing restore or write is
    // there to be quoted.
    const ControllerMessageWatch messages(controller);
    SensorSettingsWriteBack result;
    // Writing a TEDS sensor's values would change what the instrument stores.
    if (controller.hasTedsParameters() && !controller.restoreDeviceSensorParameters()) {
        result.shortfall = tr("仪器保存的传感器参数未能恢复：%1").arg(messages.latest());
        return result;
    }
    // Without a selected channel there is nothing to write back: not passed.
    const std::optional<SensorInfo> before = selectedSensor(controller);
    const bool stored = before && before->bridgeSettings && before->bridgeSettings->valid;
    // Nothing is written unless valid settings were found. The second call runs only when the
    // first returned false, so a write gets at most two attempts.
    const bool written = stored && (controller.writeSensorSettings(*before->bridgeSettings, std::nullopt) ||
                                    controller.writeSensorSettings(*before->bridgeSettings, std::nullopt));
    const std::optional<SensorInfo> after = selectedSensor(controller);
    // Set ahead of the early returns below, so a failed write still reports whether the serial
    // number stayed the same.
    result.serialPreserved = before && after && before->serial == after->serial;
    if (!stored) {
        result.shortfall = tr("所选通道没有仪器保存的传感器参数可写回");
        return result;
    }
    if (!written) {
        result.shortfall = tr("传感器参数写回失败：%1").arg(messages.latest());
        return result;
    }
    // A write reported as successful is not enough: serial, unit and bridge settings must all read
    // back as they were.
    result.passed = result.serialPreserved && before->unit == after->unit &&
                    sameBridgeSettings(before->bridgeSettings, after->bridgeSettings);
    if (!result.passed) {
        result.shortfall = tr("读回的传感器参数与写回前不一致");
    }
    return result;
}

} // namespace tovrin::desktop
