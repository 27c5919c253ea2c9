// Reconfiguring a physical input: its sample rate, gain and wiring, its input
// mode and voltage range, a bridge's type and excitation, a voltage input's
// sensor type. Each change is followed by the restores it implies, since the
// calibration files of a channel are named by its configuration.
#include "desktop/controller/controller.h"

#include "core/translation.h"
#include "desktop/controller/acquisition_status.h"
#include "desktop/controller/settings_keys.h"
#include "engine/settings_carry_over.h"

#include <QSettings>

#include <algorithm>
#include <stdexcept>

namespace tovrin::desktop {
namespace {

// The engine's codes for the two sensor types of a voltage input. setSensorType sends 3 for
// "voltage" and 2 for "displacement".
constexpr std::uint32_t kDisplacementSensorType = 2;
constexpr std::uint32_t kDirectVoltageSensorType = 3;
// The input-type index that asks for nothing.
constexpr int kNoInputTypeAction = 3;

// Throws unconditionally: the test for idleness belongs to the caller, which calls this once it
// has found a reason to refuse. Inside the callers' try blocks the exception ends in
// reportInputFailure, so the caller returns false.
[[noreturn]] void refuseUnlessIdle() {
    throw std::logic_error(trStdString("请先停止采集和记录"));
}

// Index 1 gives IEPE and 2 gives voltage; 0 and any other value fall through to bridge. Index 3
// would therefore also read as bridge, which is why setInputType filters it out before calling
// this.
MeasurementType inputModeOfIndex(int index) {
    switch (index) {
    case 1: return MeasurementType::iepe;
    case 2: return MeasurementType::voltage;
    default: return MeasurementType::bridge;
    }
}

// A physical non-bridge input whose scale is not a point table and that is
// an IEPE input or has no voltage nameplate of its own yet.
bool takesRestoredNameplate(const ChannelDescriptor& channel) {
    // An IEPE input qualifies even when it already has a voltage nameplate, while a voltage input
    // with one is passed over and keeps it. A channel scaled by a point table is left alone too,
    // so the group restore does not disturb a multipoint curve in use.
    return !channel.calculated && channel.input != InputKind::bridge && channel.scale.points.empty() &&
           (channel.input == InputKind::iepe || !channel.sensor.voltageNameplate);
}

} // namespace

// The result points at an entry of channels_, or is null when the id is not listed. Look the
// channel up again after loadChannelSettings instead of holding the pointer across it.
const ChannelDescriptor* Controller::listedChannel(const std::string& channelId) const {
    return channels_.find(channelId);
}

// Sends the configuration to the engine for the selected channel, reloads the table, then restores
// what belongs to the new configuration. A bridge gets its own stored calibration back, whereas
// any other input triggers a restore over its whole group. Listeners are told after the second
// reload, so they see the restored state.
bool Controller::applyInputConfiguration(const InputConfiguration& configuration) {
    try {
        const ChannelDescriptor* selected = selectedChannel();
        if (selected && selected->calculated) {
            throw std::logic_error(trStdString("请选择物理输入通道执行此操作"));
        }
        if (!isIdle()) {
            throw std::logic_error(trStdString("请先停止采集"));
        }
        engine_->configureInput(selectedChannelId_, configuration);
        loadChannelSettings();
        // The earlier pointer dates from before the reload, so the selected channel is looked up
        // afresh. Its input kind is now the one the configuration produced, and that decides which
        // restore applies.
        if (const ChannelDescriptor* channel = selectedChannel()) {
            if (channel->input == InputKind::bridge) {
                applyStoredCalibration(false);
            } else {
                restoreVoltageInputsOfGroup(channel->groupId);
            }
        }
        // The restores above write to the engine's table, so channels_ has to be read once more
        // before the signal and the log entry use it.
        loadChannelSettings();
        emit channelsChanged();
        emit message(realDevices_ ? tr("VMT620 配置已应用并从设备读回") : tr("模拟器配置已应用并读回"));
        logSessionEvent("input_configuration_applied", acquisitionStatusJson(snapshot_, channels_));
        refreshAcquisition();
        return true;
    } catch (const std::exception& error) {
        return reportInputFailure(error);
    }
}

// Shared ending of the catch blocks in this group of methods. It returns the false of
// reportOperationError, so a caller can hand the result straight back.
bool Controller::reportInputFailure(const std::exception& error) {
    // The device may have taken part of the change: show what it has now.
    loadChannelSettings();
    emit channelsChanged();
    return reportOperationError(error);
}

void Controller::restoreVoltageInputsOfGroup(const std::string& groupId) {
    // The restores change the engine's table, not this copy of it.
    const std::vector<ChannelDescriptor> listed = channels_;
    for (const ChannelDescriptor& channel : listed) {
        if (channel.groupId == groupId && takesRestoredNameplate(channel)) {
            restoreVoltageSensorNameplate(channel);
        }
    }
}

// Returns false for the index that asks for nothing, without touching the engine or reporting an
// error. Other indexes become a mode change, with the optional range passed along.
bool Controller::setInputType(const std::string& channelId, int index, std::optional<double> voltageRange) {
    if (index == kNoInputTypeAction) {
        return false;
    }
    return setInputMode(channelId, inputModeOfIndex(index), voltageRange);
}

// Switches one channel's input mode and optionally its voltage range, then restores the nameplate
// that fits the new mode. The channel need not be the selected one; the saved calibration view and
// the stored bridge curve are dealt with only when it is.
bool Controller::setInputMode(const std::string& channelId, MeasurementType mode,
                              std::optional<double> voltageRange) {
    try {
        if (!isIdle()) {
            refuseUnlessIdle();
        }
        // A request for the state already in force succeeds without reaching the engine. Without a
        // range the mode alone decides; with one, the limit must match exactly. On a voltage
        // channel limited to 5.0, asking for voltage at 10.0 goes on to the engine, while asking
        // for 5.0 returns here.
        if (const ChannelDescriptor* channel = listedChannel(channelId);
            channel && effectiveMeasurementType(*channel) == mode &&
            (!voltageRange || (channel->voltageLimit && *channel->voltageLimit == *voltageRange))) {
            return true;
        }
        engine_->setInputMode(channelId, mode, voltageRange);
        loadChannelSettings();
        if (channelId == selectedChannelId_) {
            dropSavedCalibrationView();
        }
        const ChannelDescriptor* found = listedChannel(channelId);
        if (!found) {
            throw std::runtime_error("Input channel missing after mode change");
        }
        // Copied by value because the bridge branch reloads channels_ while the descriptor is
        // still needed.
        const ChannelDescriptor channel = *found;
        if (mode == MeasurementType::bridge) {
            restoreSimulatedBridgeNameplate(channel);
            loadChannelSettings();
            // applyStoredCalibration takes no channel id and works for the selection, so another
            // channel gets its nameplate back here but not its curve.
            if (channelId == selectedChannelId_) {
                applyStoredCalibration(false);
            }
        } else {
            restoreVoltageSensorNameplate(channel);
        }
        loadChannelSettings();
        emit channelsChanged();
        refreshAcquisition();
        return true;
    } catch (const std::exception& error) {
        return reportInputFailure(error);
    }
}

// Sets the bridge type and, if it really changed, makes the channel the selected one and applies
// the calibration stored for the new type. Setting the same type again still reaches the engine
// but leaves the selection and the loaded calibration as they are.
bool Controller::setBridgeType(const std::string& channelId, std::uint32_t bridgeType) {
    try {
        if (!isIdle()) {
            refuseUnlessIdle();
        }
        const ChannelDescriptor* before = listedChannel(channelId);
        // Must be worked out before the engine call, since the reload afterwards would show the
        // new type and hide the change. An unlisted channel counts as unchanged.
        const bool changed = before && before->bridgeType != bridgeType;
        engine_->setBridgeType(channelId, bridgeType);
        loadChannelSettings();
        if (changed) {
            // The calibration file is named by the bridge type: the new
            // type's curve, if any, applies now.
            if (channelId != selectedChannelId_) {
                clearLoadedMultipoint();
            }
            // The selection has to move before applyStoredCalibration, which has no channel
            // argument.
            selectedChannelId_ = channelId;
            dropSavedCalibrationView();
            applyStoredCalibration(false);
            loadChannelSettings();
        }
        emit channelsChanged();
        refreshAcquisition();
        return true;
    } catch (const std::exception& error) {
        return reportInputFailure(error);
    }
}

// Unlike a change of mode or bridge type, this is followed by no restore: the engine takes the
// voltage, the table is reloaded and the listeners are told.
bool Controller::setExcitationVoltage(const std::string& channelId, double volts) {
    try {
        if (!isIdle()) {
            refuseUnlessIdle();
        }
        engine_->setExcitationVoltage(channelId, volts);
        loadChannelSettings();
        emit channelsChanged();
        refreshAcquisition();
        return true;
    } catch (const std::exception& error) {
        return reportInputFailure(error);
    }
}

// Handles two kinds of request. On a voltage input, "voltage" and "displacement" choose the sensor
// type and are then stored as the quantity as well; everything else goes straight to
// setChannelQuantity. A missing selection, a calculated channel, a TTL input and a busy controller
// are all refused with the same message.
bool Controller::setSensorType(const QString& type) {
    try {
        const ChannelDescriptor* selected = selectedChannel();
        const bool ttl = selected && selected->measurementType && !selected->measurementType->supported.empty() &&
                         selected->measurementType->current == MeasurementType::ttl;
        if (!selected || selected->calculated || ttl || !isIdle()) {
            refuseUnlessIdle();
        }
        // Copied because the reload further down may leave the selected pointer stale, while the
        // id is still needed for the last call.
        const std::string channelId = selected->id;
        const bool sensorText = type == QLatin1String("voltage") || type == QLatin1String("displacement");
        if (selected->input != InputKind::voltage || !sensorText) {
            return setChannelQuantity(channelId, type, QString(), true);
        }
        const bool direct = type == QLatin1String("voltage");
        const bool changed = selected->directVoltage != direct;
        if (changed) {
            engine_->setSensorType(channelId, direct ? kDirectVoltageSensorType : kDisplacementSensorType);
            dropSavedCalibrationView();
        }
        // The choice is written even when the type is unchanged, and sync puts it into permanent
        // storage before the channel settings are reloaded.
        QSettings settings = applicationSettings();
        settings.setValue(channelSettingsKey(kDirectVoltageSensorsGroup, channelId), direct);
        settings.sync();
        if (changed) {
            loadChannelSettings();
            // The nameplate and curve files differ between the two sensor types.
            if (const ChannelDescriptor* channel = selectedChannel()) {
                // The temporary copy keeps the argument valid whatever the restore does to
                // channels_.
                restoreVoltageSensorNameplate(ChannelDescriptor(*channel));
            }
        }
        // The result is held back so that the refresh after a changed type runs whether or not the
        // quantity was stored.
        const bool stored = setChannelQuantity(channelId, type, QString(), false);
        if (changed) {
            refreshAcquisition();
        }
        return stored;
    } catch (const std::exception& error) {
        return reportInputFailure(error);
    }
}

} // namespace tovrin::desktop
