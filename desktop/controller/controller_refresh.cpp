#include "desktop/controller/controller.h"

#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/controller/acquisition_status.h"
#include "desktop/controller/last_stop_record.h"


#include <algorithm>
#include <chrono>

namespace tovrin::desktop {

namespace {

bool anySamples(const AcquisitionSnapshot& snapshot) {
    return std::any_of(snapshot.channels.begin(), snapshot.channels.end(),
                       [](const ChannelLiveStatus& status) { return status.samples > 0; });
}

} // namespace

AcquisitionSnapshot Controller::pollEngine() {
    AcquisitionSnapshot polled =
        engine_->pollDisplay(selectedChannelId_, false, displayMode_, plottedChannels_, plotWindows_,
                             liveSpectrumEnabled_, spectrumResolution_, kDisplayWindowSeconds, statisticsSeconds_,
                             SeriesBuild::ByWorker);
    applyRetainedStatus(polled);
    return polled;
}

void Controller::applyRetainedStatus(AcquisitionSnapshot& target) const {
    if (retainedRecordingStatus_ && target.recording.state == RecordingWriter::State::Idle) {
        target.recording = *retainedRecordingStatus_;
    }
    if (!stopReason_.isEmpty() && !target.running && target.failureText.empty()) {
        target.failureText = stopReason_.toStdString();
    }
}

void Controller::noteRefreshInterval() {
    const SteadyClock::TimePoint now = services_.clock->now();
    if (lastRefresh_) {
        const auto interval = std::chrono::duration_cast<std::chrono::milliseconds>(now - *lastRefresh_).count();
        longestRefreshIntervalMs_ = std::max<std::int64_t>(longestRefreshIntervalMs_, interval);
    }
    lastRefresh_ = now;
    ++refreshCount_;
}

void Controller::resetRefreshStatistics() {
    lastRefresh_.reset();
    refreshCount_ = 0;
    longestRefreshIntervalMs_ = 0;
}

void Controller::refreshOnTick() {
    if (settledSnapshots_ && engineAtRest() && engine_->snapshotsMade() == *settledSnapshots_) {
        return;
    }
    refreshAcquisition();
}

void Controller::markShownStateChanged() {
    settledSnapshots_.reset();
}

void Controller::refreshAcquisition() {
    noteRefreshInterval();
    settledSnapshots_.reset();
    const std::string previousFailure = snapshot_.failureText;
    const bool previousRunning = snapshot_.running;
    const RecordingWriter::State previousRecording = snapshot_.recording.state;

    AcquisitionSnapshot polled = pollEngine();
    takeBuiltFreeze();
    // While the engine's worker builds the series of a display setting just
    // changed, the displays keep the picture they have: the polled series
    // still belong to the setting before, which the plots would draw with the
    // new one. The new series come with a later refresh.
    if (polled.displaySettingPending && polled.running && previousRunning) {
        return;
    }
    snapshot_ = std::move(polled);

    bool runFailed = false;
    followSourceNotes();
    logRunEvents(previousFailure, previousRunning, runFailed);

    const QString recordingMessage = logRecordingOutcome(previousRecording, snapshot_.recording);

    if (engineAtRest()) {
        settledSnapshots_ = engine_->snapshotsMade();
    }
    emit updated();

    // A run failure outweighs a recording outcome of the same refresh; both
    // are in the log.
    if (runFailed) {
        emit message(desktop::tr("采集已停止：") + translateRuntimeText(QString::fromStdString(snapshot_.failureText)));
    } else if (!recordingMessage.isEmpty()) {
        emit message(recordingMessage);
    }
}

// Each note of the run once, in the order the source found them out: logged,
// and a departure beyond the limit kept for the window while it lasts.
void Controller::followSourceNotes() {
    const std::vector<SourceNote>& notes = snapshot_.sourceNotes;
    for (; loggedSourceNotes_ < notes.size(); ++loggedSourceNotes_) {
        const SourceNote& note = notes[loggedSourceNotes_];
        QJsonObject fields{{QStringLiteral("deviceId"), QString::fromStdString(note.deviceId)}};
        for (const auto& [name, value] : note.figures) {
            fields.insert(QString::fromStdString(name), value);
        }
        logSessionEvent(note.event.c_str(), fields);
        ratesBeyondLimit_.follow(note);
    }
    if (!snapshot_.running) {
        ratesBeyondLimit_.clear();
    }
}

void Controller::logRunEvents(const std::string& previousFailure, bool previousRunning, bool& failed) {
    if (snapshot_.running) {
        const SteadyClock::TimePoint now = services_.clock->now();
        if (!progressStart_) {
            if (anySamples(snapshot_)) {
                logSessionEvent("acquisition_first_samples", acquisitionStatusJson(snapshot_, channels_));
                progressStart_ = now;
            }
        } else if (now - *progressStart_ > std::chrono::milliseconds(kProgressIntervalMs)) {
            logSessionEvent("acquisition_progress", acquisitionStatusJson(snapshot_, channels_));
            progressStart_ = now;
        }
        return;
    }
    if (!snapshot_.failureText.empty()) {
        // A failure that lingers after its run is logged once.
        if (previousRunning || snapshot_.failureText != previousFailure) {
            QJsonObject status = acquisitionStatusJson(snapshot_, channels_);
            status.insert(QStringLiteral("reason"), QString::fromStdString(snapshot_.failureText));
            logSessionEvent("acquisition_failed", status);
            writeLastStopRecord(status, deviceDescription_);
            failed = true;
        }
        return;
    }
    if (previousRunning) {
        logSessionEvent("acquisition_stopped", acquisitionStatusJson(snapshot_, channels_));
    }
}

} // namespace tovrin::desktop
