/*
 * Starts and stops acquisition and manual recording, and switches the excitation preheat. While an
 * acquisition task is running, manual starts are refused and both stop calls end the tasks
 * instead. The engine is called before the controller clears what it kept from the previous run,
 * and a refresh then brings the snapshot up to date. Exceptions from the start calls and the
 * preheat switch are reported to the user rather than passed on.
 */
#include "desktop/controller/controller.h"

#include "core/sample_rate.h"
#include "core/translation.h"
#include "desktop/controller/acquisition_status.h"
#include "desktop/controller/low_pass_validation.h"
#include "desktop/controller/recording_icon.h"
#include "desktop/controller/recording_name_taken.h"
#include "desktop/controller/settings_keys.h"

#include <QJsonArray>
#include <QSettings>

#include <algorithm>
#include <stdexcept>

namespace tovrin::desktop {

bool Controller::startPreview() {
    if (taskRunning()) {
        emit message(desktop::tr("请先停止采集任务。"));
        return false;
    }
    return startAcquisition();
}

// Has no check for running tasks itself; startPreview adds it for the manual start.
bool Controller::startAcquisition() {
    try {
        if (systemSleeping_ || reconnectingDevice_) {
            throw std::logic_error(trStdString("系统正在休眠或恢复连接，请稍后开始采集"));
        }
        // Comes before the resets, so a refused start keeps the earlier stop reason and failure
        // text.
        engine_->start();
        stopReason_.clear();
        snapshot_.failureText.clear();
        logSessionEvent("acquisition_start_requested", startRequestRecord());
        // With no progress start, logRunEvents waits for the first samples of this run before it
        // logs progress.
        progressStart_.reset();
        // Notes are followed from this index on. Left at 3 from the last run, it would skip the
        // first three notes of the new one.
        loggedSourceNotes_ = 0;
        refreshAcquisition();
        return true;
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

// Describes the inputs and their filters as they stand at the start, for the session log.
QJsonObject Controller::startRequestRecord() const {
    // An empty snapshot, so the inputs carry no sample counts.
    QJsonObject record = acquisitionStatusJson(AcquisitionSnapshot{}, channels_);
    // Elapsed time means nothing before the run has begun.
    record.remove(QStringLiteral("elapsedSeconds"));
    QJsonArray lowPass;
    for (const ChannelDescriptor& channel : channels_) {
        const auto definition =
            std::find_if(lowPassDefinitions_.begin(), lowPassDefinitions_.end(),
                         [&](const MathChannelDefinition& d) { return d.inputX == channel.id && d.lowPass; });
        if (definition == lowPassDefinitions_.end()) {
            continue;
        }
        // The logged cutoff is what validateLowPass returns for the channel's own sample rate,
        // next to the divisor it was set by.
        lowPass.append(QJsonObject{
            {QStringLiteral("input"), QString::fromStdString(channel.id)},
            {QStringLiteral("cutoffHz"), validateLowPass(*definition->lowPass, sampleRateHz(channel.rate))},
            {QStringLiteral("divisor"), static_cast<int>(definition->lowPass->divisor)},
        });
    }
    record.insert(QStringLiteral("lowPass"), lowPass);
    return record;
}

void Controller::stopAcquisition() {
    if (taskRunning()) {
        stopAllAcquisitionTasks();
        return;
    }
    if (snapshot_.running) {
        logSessionEvent("acquisition_stop_requested");
    }
    // Called even when the snapshot shows no run, because the snapshot dates from the last
    // refresh; only the log entry depends on it.
    engine_->stop();
    refreshAcquisition();
}

bool Controller::startRecording(const QString& path) {
    try {
        if (taskRunning()) {
            throw std::logic_error(trStdString("请先停止采集任务。"));
        }
        // The writer refuses it too, but in words of its own.
        if (recordingNameTaken(path)) {
            throw std::runtime_error(recordingNameTakenText(path).toStdString());
        }
        const std::string metadata = buildRecordingMetadata().toStdString();
        engine_->startRecording(path.toStdString(), metadata);
        setRecordingFileIcon(path);
        // Otherwise applyRetainedStatus could show an earlier recording's outcome whenever the
        // engine reports an idle writer.
        retainedRecordingStatus_.reset();
        // Whoever starts the next recording saw how the last ones ended.
        filesRefused_.clear();
        logSessionEvent("recording_started");
        refreshAcquisition();
        return true;
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

void Controller::stopRecording() {
    if (taskRunning()) {
        stopAllAcquisitionTasks();
        return;
    }
    // Copied first, since the refresh at the end replaces the snapshot it comes from.
    const QString path = QString::fromStdString(snapshot_.recording.path);
    if (snapshot_.recording.state == RecordingWriter::State::Recording) {
        logSessionEvent("recording_stop_requested");
    }
    engine_->stopRecording();
    setRecordingFileIcon(path);
    refreshAcquisition();
}

bool Controller::supportsExcitationPreheat() const {
    // The engine and source are tested before use, so without either of them preheat counts as
    // unsupported.
    return engine_ && source_ && source_->supportsExcitationPreheat();
}

bool Controller::excitationPreheatEnabled() const {
    return engine_ && source_ && source_->excitationPreheat();
}

bool Controller::setExcitationPreheat(bool on) {
    if (!supportsExcitationPreheat()) {
        return false;
    }
    try {
        // The source goes first: if it throws, the stored setting keeps its old value.
        source_->setExcitationPreheat(on);
        QSettings settings = applicationSettings();
        settings.setValue(kExcitationPreheatKey.toString(), on);
        settings.sync();
        emit message(on ? desktop::tr("已开启激励预热；停采与标定期间将保持激励不断电。")
                        : desktop::tr("已关闭激励预热。"));
        refreshAcquisition();
        return true;
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

} // namespace tovrin::desktop
