// The selected channel's saved curve: reading it for review and switching it
// on.

#include "desktop/controller/controller.h"

#include "core/translation.h"
#include "desktop/controller/calibration_file_names.h"
#include "desktop/controller/calibration_files.h"
#include "desktop/controller/channel_helpers.h"
#include "desktop/controller/voltage_input_calibration.h"

#include <stdexcept>

namespace tovrin::desktop {

// Fills savedCalibration_, which enableMultipointCalibration relies on right after the call. When
// reading or evaluating throws, the assignment is not reached and the earlier view stays.
bool Controller::savedCalibration() {
    try {
        const ChannelDescriptor* selected = selectedChannel();
        if (selected && selected->calculated) {
            throw std::logic_error(trStdString("请选择物理输入通道执行此操作"));
        }
        if (!isIdle()) {
            throw std::logic_error(trStdString("请先停止采集和记录"));
        }
        // With no channel selected this falls through to the stored calibration document, as it
        // does for a selected channel that is not a voltage input.
        if (selected && isVoltageInput(*selected)) {
            std::optional<SavedCalibrationView> view = readVoltageInputCalibration(*selected, false);
            if (!view) {
                throw std::runtime_error(trStdString("当前通道和传感器类型还没有保存标定"));
            }
            savedCalibration_ = std::move(*view);
        } else {
            savedCalibration_ = evaluateStoredCalibration(readStoredCalibrationDocument());
        }
        emit message(savedCalibration_->message);
        return true;
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

bool Controller::enableMultipointCalibration() {
    if (!isIdle()) {
        emit message(desktop::tr("请先停止采集和记录"));
        return false;
    }
    if (const ChannelDescriptor* selected = selectedChannel(); selected && isVoltageInput(*selected)) {
        // The call has already told the user about a failure, so nothing more is emitted here. On
        // success it leaves the view from which the scale is built below.
        if (!savedCalibration()) {
            return false;
        }
        try {
            // A copy, so that the file path, the scale and the engine call all work from one and
            // the same descriptor.
            const ChannelDescriptor channel = *selectedChannel();
            // The file says enabled before the engine takes the scale: a
            // refusal now is made good the next time the sensor is restored.
            QJsonObject document = readVoltageCalibrationFile(channel);
            // Just this key changes; the rest of the document is written back as it was read.
            document.insert(QStringLiteral("enabled"), true);
            writeCalibrationFile(calibrationFilePath(channel), document);
            const ChannelScale scale = voltageInputScaleFromView(channel, *savedCalibration_);
            engine_->setChannelScale(channel.id, scale, savedCalibration_->unit.toStdString(), std::nullopt);
        } catch (const std::exception& error) {
            return reportOperationError(error);
        }
    } else if (!applyStoredCalibration(true)) {
        return false;
    }
    // Taken before the settings are reloaded, so the closing message does not depend on what the
    // reload does to the view. The view may be absent when the stored calibration was applied
    // instead.
    const QString state = savedCalibration_ ? savedCalibration_->message : QString();
    loadChannelSettings();
    emit channelsChanged();
    refreshAcquisition();
    emit message(desktop::tr("已启用多点标定；铭牌参数和原始点表均保留。") + state);
    return true;
}

} // namespace tovrin::desktop
