// Conversions a sensor's nameplate implies, without a calibration run: a
// voltage-type sensor's nameplate kept in the archive, a bridge sensor's
// settings written into the device, and switching a channel to its nameplate
// conversion.

#include "desktop/controller/controller.h"

#include "core/calibration.h"
#include "core/translation.h"
#include "desktop/controller/channel_helpers.h"
#include "core/units.h"
#include "desktop/controller/calibration_file_names.h"
#include "desktop/controller/calibration_files.h"
#include "desktop/controller/calibration_fragments.h"
#include "desktop/controller/calibration_nameplate.h"

#include <QJsonValue>

#include <algorithm>
#include <stdexcept>

namespace tovrin::desktop {

namespace {

// Used by enableSensitivityConversion when the channel reports no bridge excitation of its own;
// the ratiometric conversion does not take an excitation at all.
constexpr double kDefaultExcitationVolts = 5.0;

// A channel with no measurement type at all counts as not TTL.
bool isTtlChannel(const ChannelDescriptor& channel) {
    return channel.measurementType && channel.measurementType->current == MeasurementType::ttl;
}

// The comparison is exact, with no tolerance, so the smallest change in sensitivity or range
// counts as new settings. writeSensorSettings uses it to recognise a write that changes the serial
// alone.
bool sameBridgeSettings(const BridgeSettings& a, const BridgeSettings& b) {
    return a.unitCode == b.unitCode && a.sensitivityMvPerV == b.sensitivityMvPerV && a.range == b.range &&
           a.valid == b.valid;
}

// The bridge input's "/voltage" companion whose electrical table, made at the
// input's gain, can carry an electrical nameplate conversion.
bool hasElectricalCompanion(const ChannelTable& channels, const ChannelDescriptor& bridge) {
    const ChannelDescriptor* companion = channels.find(bridge.id + kVoltageChannelSuffix);
    // Two points are the least that fix a slope, and a table made at another gain does not
    // describe this input as it is set now. If one of these conditions fails, the caller falls
    // back to the ratiometric conversion.
    return companion != nullptr && companion->deviceCalculated && companion->deviceElectrical &&
           companion->deviceElectrical->points.size() >= 2 && companion->deviceElectrical->gain == bridge.gain;
}

} // namespace

// Checks come first, then the conversion is computed, then the file is written, and only then is
// the engine changed. A throw at one step therefore leaves the later ones undone. Bridge inputs
// are refused here because their settings go through writeSensorSettings.
bool Controller::saveSensorNameplate(const VoltageNameplate& nameplate) {
    try {
        const ChannelDescriptor* selected = selectedChannel();
        if (!selected || selected->calculated || selected->input == InputKind::bridge || isTtlChannel(*selected) ||
            !isIdle()) {
            throw std::logic_error(trStdString("请先停止采集和记录"));
        }
        // Only zero is refused; a negative sensitivity passes this check.
        if (nameplate.sensitivity == 0.0) {
            throw std::invalid_argument(trStdString("请填写非零的铭牌灵敏度"));
        }
        // Written as a negation so that NaN is refused as well, since a comparison with NaN is
        // false. A range equal to kMaxStoredRange still passes.
        if (!(nameplate.range > 0.0) || nameplate.range > kMaxStoredRange) {
            throw std::invalid_argument(trStdString("量程须大于 0，最大为 16777.215（所选单位）"));
        }
        // A copy, because the pointer leads into the controller's channel list, while the steps
        // below need the descriptor as it was when the checks passed.
        const ChannelDescriptor channel = *selected;
        const ChannelScale scale = voltageNameplateScale(channel.input, nameplate);
        // The file first: a channel never runs on a nameplate the archive lacks.
        writeCalibrationFile(nameplateFilePath(channel), voltageNameplateJson(nameplate));
        // A channel that already has scale points keeps its conversion and unit, and the nameplate
        // is only attached to it. Such a channel changes over when enableSensitivityConversion is
        // called.
        if (!channel.scale.points.empty()) {
            engine_->setChannelScale(channel.id, channel.scale, channel.sensor.unit, nameplate);
        } else {
            // Without scale points there is no conversion to protect, so the nameplate's own scale
            // and unit take effect at once.
            engine_->setChannelScale(channel.id, scale, unitSymbol(nameplate.unitCode), nameplate);
        }
        clearQuantityDefaultUnit(channel);
        loadChannelSettings();
        emit channelsChanged();
        refreshAcquisition();
        emit message(desktop::tr("铭牌参数已保存到本机"));
        return true;
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

// Writes the settings through the engine, reloads the channel list, applies the stored calibration
// and reloads again. Without a sensorSerial the write covers unit, sensitivity and range only. A
// failure also reloads the list, since the device may have taken part of the write.
bool Controller::writeSensorSettings(const BridgeSettings& settings, std::optional<std::uint32_t> sensorSerial) {
    try {
        const ChannelDescriptor* selected = selectedChannel();
        if (selected && selected->calculated) {
            throw std::logic_error(trStdString("请选择物理输入通道执行此操作"));
        }
        if (!isIdle()) {
            throw std::logic_error(trStdString("请先停止采集并等待记录结束"));
        }
        // Taken before the engine call, so the comparison below sees the settings the channel had
        // before this write.
        const std::optional<ChannelDescriptor> before =
            selected ? std::optional<ChannelDescriptor>(*selected) : std::nullopt;
        engine_->setSensorNameplate(selectedChannelId_, settings, sensorSerial);
        // A serial written alone keeps the quantity following its default unit.
        if (before && !(sensorSerial && before->sensor.bridgeSettings &&
                        sameBridgeSettings(*before->sensor.bridgeSettings, settings))) {
            // Reached unless a serial came with unchanged settings. Sending the same unit,
            // sensitivity and range again without a serial therefore still ends the quantity's
            // following of its default unit.
            clearQuantityDefaultUnit(*before);
        }
        dropSavedCalibrationView();
        // This reload has to precede the lookup below, which takes the sensor serial for the
        // archive file from the refreshed descriptor. The pointer fetched at the top is not used
        // after it.
        loadChannelSettings();
        if (const ChannelDescriptor* reloaded = selectedChannel(); reloaded && reloaded->simulated) {
            // Only the sensitivity, unit code and range come from the settings; the second field
            // is left at zero.
            const VoltageNameplate copy{settings.sensitivityMvPerV, 0.0, settings.unitCode, settings.range};
            writeCalibrationFile(calibrationFilePath(*reloaded, kSimulatedBridgeNameplateSuffix),
                                 simulatedBridgeNameplateJson(copy, reloaded->sensor.serial));
        }
        // The reload above ran before this call, so the list is loaded once more afterwards to
        // show the conversion now in force.
        applyStoredCalibration(false);
        loadChannelSettings();
        emit channelsChanged();
        if (!realDevices_) {
            emit message(desktop::tr("模拟通道传感器参数已更新"));
        } else if (sensorSerial) {
            emit message(desktop::tr("传感器 SN 与铭牌参数已保存至设备并读回"));
        } else {
            emit message(desktop::tr("传感器单位、灵敏度和量程已保存至设备并读回"));
        }
        refreshAcquisition();
        return true;
    } catch (const std::exception& error) {
        // After a partial write the list shows what the device holds now.
        loadChannelSettings();
        emit channelsChanged();
        return reportOperationError(error);
    }
}

// Puts the channel on the conversion computed from its nameplate. Other inputs use the saved
// voltage nameplate, bridge inputs the settings held for their sensor. A stored calibration curve
// is switched off and not deleted, so it can be enabled again later.
bool Controller::enableSensitivityConversion() {
    try {
        const ChannelDescriptor* selected = selectedChannel();
        if (selected && selected->calculated) {
            throw std::logic_error(trStdString("请选择物理输入通道执行此操作"));
        }
        if (!isIdle()) {
            throw std::logic_error(trStdString("请先停止采集和记录"));
        }
        if (!selected) {
            throw std::logic_error(trStdString("请选择通道"));
        }
        // The copy outlives the channel list reloads below, and the nameplate reference taken from
        // it stays valid with it.
        const ChannelDescriptor channel = *selected;

        if (channel.input != InputKind::bridge) {
            if (!channel.sensor.voltageNameplate) {
                throw std::invalid_argument(trStdString("请填写非零的铭牌灵敏度"));
            }
            const VoltageNameplate& nameplate = *channel.sensor.voltageNameplate;
            const ChannelScale scale = voltageNameplateScale(channel.input, nameplate);
            if (isVoltageInput(channel)) {
                QJsonObject document = readVoltageCalibrationFile(channel);
                // A file without an "enabled" entry counts as switched on, so it is rewritten with
                // false. One that already says false, or an empty document, is left untouched.
                if (!document.isEmpty() && document.value(QStringLiteral("enabled")).toBool(true)) {
                    document.insert(QStringLiteral("enabled"), false);
                    writeCalibrationFile(calibrationFilePath(channel), document);
                }
            }
            // No nameplate is passed along, because the scale was built from the one the channel
            // already holds.
            engine_->setChannelScale(channel.id, scale, unitSymbol(nameplate.unitCode), std::nullopt);
            loadChannelSettings();
            emit channelsChanged();
            refreshAcquisition();
            emit message(desktop::tr("已启用灵敏度换算"));
            return true;
        }

        // A simulated bridge is wired six-wire whatever its flag says.
        const InputConfiguration configuration{channel.rate, channel.gain, channel.simulated || channel.sixWire};
        // With a usable companion table the scale is electrical and depends on the excitation: the
        // channel's own value if it has one, otherwise 5.0. Without such a table the scale is
        // ratiometric.
        ChannelScale scale = hasElectricalCompanion(channels_, channel)
                                 ? electricalScale(configuration, channel.sensor,
                                                   channel.bridgeExcitationVolts.value_or(kDefaultExcitationVolts))
                                 : ratiometricScale(configuration, channel.sensor);
        // Checked before the stored curve is touched, so a refused request leaves that curve
        // enabled.
        if (!scale.valid || !channel.sensor.bridgeSettings) {
            throw std::invalid_argument(trStdString("请先填写有效的单位、灵敏度与量程"));
        }
        switchStoredBridgeCurveOff(channel);
        // For a channel with TEDS parameters the scale carries the template revision in place of
        // the one it was built with.
        if (engine_->hasTedsParameters(channel.id)) {
            scale.revision = kTedsTemplateScaleRevision.toString().toStdString();
        }
        engine_->setChannelScale(channel.id, scale, unitSymbol(channel.sensor.bridgeSettings->unitCode),
                                 std::nullopt);
        loadChannelSettings();
        emit channelsChanged();
        refreshAcquisition();
        emit message(desktop::tr("已应用灵敏度换算；此操作不覆盖设备多点标定"));
        return true;
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

// Clears the enabled flag where the bridge curve is kept, keeping its points
// for a later enable: in an instrument that holds a portable calibration, else
// in the archive file. A file that cannot be read is left alone.
void Controller::switchStoredBridgeCurveOff(const ChannelDescriptor& channel) {
    // Only real devices can hold the curve themselves; simulated ones go straight to the archive
    // file.
    if (realDevices_) {
        DataSource& device = source_->deviceFor(channel.id);
        if (device.supportsPortableCalibration()) {
            std::optional<vmt620::PortableCalibration> record = device.portableCalibration();
            // Zero conditionsBound is the off state here. A record already at zero is not written
            // to the instrument again.
            if (record && record->conditionsBound != 0) {
                record->conditionsBound = 0;
                engine_->savePortableCalibration(channel.id, *record);
            }
            // Leaves even when the instrument holds no record: with portable calibration
            // supported, the archive file is not consulted.
            return;
        }
    }
    const QString path = storedBridgeCalibrationFilePath(channel, realDevices_);
    QJsonObject document;
    // The catch covers the reading alone. A failed write further down reaches
    // enableSensitivityConversion, which reports it before the new scale is set.
    try {
        document = readCalibrationDocument(path, CalibrationFileKind::localArchive);
    } catch (const std::runtime_error&) {
        return;
    }
    // A missing or non-numeric format reads as 0, so the document is not rewritten; only formats 1
    // and 2 are.
    const int format = document.value(QStringLiteral("format")).toInt(0);
    if (format == 1 || format == 2) {
        document.insert(QStringLiteral("enabled"), false);
        writeCalibrationFile(path, document);
    }
}

} // namespace tovrin::desktop
