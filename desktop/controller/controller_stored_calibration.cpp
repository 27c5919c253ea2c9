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

#include <stdexcept>

namespace tovrin::desktop {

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
        if (force) {
            markStoredCalibrationEnabled(channel, document);
        }
        takeStoredCurve(channel, view);
        return true;
    } catch (const std::exception& error) {
        if (force) {
            return reportOperationError(error);
        }
        emit message(translateRuntimeText(QString::fromUtf8(error.what())));
        return false;
    }
}

// After a TEDS nameplate was applied the stored curve comes back when it
// may; when it may not, or anything fails, nothing changes and nothing is shown.
void Controller::enableSavedCalibrationAgain() {
    try {
        const QJsonObject document = readStoredCalibrationDocument();
        if (document.isEmpty() || !document.value(QStringLiteral("enabled")).toBool(true)) {
            return;
        }
        const SavedCalibrationView view = evaluateStoredCalibration(document);
        if (view.canEnable) {
            takeStoredCurve(*selectedChannel(), view);
        }
    } catch (const std::exception&) {
    }
}

// The channel's scale becomes the view's curve, with the view's unit and no nameplate.
void Controller::takeStoredCurve(const ChannelDescriptor& channel, const SavedCalibrationView& view) {
    ChannelScale scale = loadingCalibration(view.points, view.revision.toStdString());
    scale.voltageInput = view.voltageInput;
    scale.outputRange = view.range;
    engine_->setChannelScale(channel.id, scale, view.unit.toStdString(), std::nullopt);
    savedCalibration_ = view;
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
