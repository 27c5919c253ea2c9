// The selected bridge channel's stored curve: reading it from the instrument
// or the archive, deciding whether it still belongs to the channel, and
// applying it to the engine.
#include "desktop/controller/controller.h"

#include "core/calibration.h"
#include "core/runtime_text.h"
#include "desktop/controller/calibration_file_names.h"
#include "desktop/controller/calibration_files.h"
#include "desktop/controller/stored_calibration_document.h"
#include "desktop/controller/stored_calibration_evaluation.h"

#include <algorithm>
#include <stdexcept>

namespace tovrin::desktop {

const ChannelDescriptor* Controller::channelById(const std::string& channelId) const {
    const auto found = std::find_if(channels_.begin(), channels_.end(),
                                    [&](const ChannelDescriptor& channel) { return channel.id == channelId; });
    return found == channels_.end() ? nullptr : &*found;
}

QJsonObject Controller::readStoredCalibrationDocument() const {
    return desktop::readStoredCalibrationDocument(selectedChannel(), realDevices_, source_);
}

SavedCalibrationView Controller::evaluateStoredCalibration(const QJsonObject& document) {
    StoredCalibrationContext context;
    context.selectedChannelId = selectedChannelId_;
    context.channels = channels_;
    context.realDevices = realDevices_;
    context.rawCodeBasis = rawCodeBasis_;
    context.readDevicePointTable = [this](const std::string& channelId) {
        return engine_->readDevicePointTable(channelId);
    };
    return desktop::evaluateStoredCalibration(document, context);
}

bool Controller::applyStoredCalibration(bool force) {
    try {
        const QJsonObject document = readStoredCalibrationDocument();
        if (!force && (document.isEmpty() || !document.value(QStringLiteral("enabled")).toBool(true))) {
            return false;
        }
        const SavedCalibrationView view = evaluateStoredCalibration(document);
        if (!view.canEnable) {
            throw std::runtime_error(view.message.toStdString());
        }
        // A view that may be enabled belongs to the selected channel.
        const ChannelDescriptor channel = *selectedChannel();
        ChannelScale scale = loadingCalibration(view.points, view.revision.toStdString());
        scale.voltageInput = view.voltageInput;
        scale.outputRange = view.range;
        if (force) {
            markStoredCalibrationEnabled(channel, document);
        }
        engine_->setChannelScale(channel.id, scale, view.unit.toStdString(), std::nullopt);
        savedCalibration_ = view;
        return true;
    } catch (const std::exception& error) {
        if (force) {
            return reportOperationError(error);
        }
        emit message(translateRuntimeText(QString::fromUtf8(error.what())));
        return false;
    }
}

void Controller::markStoredCalibrationEnabled(const ChannelDescriptor& channel, QJsonObject document) {
    if (realDevices_ && source_) {
        DataSource& device = source_->deviceFor(channel.id);
        if (device.supportsPortableCalibration()) {
            // The curve came from the instrument's record: only the
            // instrument holds its flag, and an archive file is left alone.
            std::optional<vmt620::PortableCalibration> record = device.portableCalibration();
            if (record && record->conditionsBound == 0) {
                record->conditionsBound = 1;
                engine_->savePortableCalibration(channel.id, *record);
            }
            return;
        }
    }
    document.insert(QStringLiteral("enabled"), true);
    writeCalibrationFile(storedBridgeCalibrationFilePath(channel, realDevices_), document);
}

void Controller::dropSavedCalibrationView() {
    savedCalibration_.reset();
}

} // namespace tovrin::desktop
