#include "desktop/controller/controller.h"

#include "core/translation.h"
#include "desktop/controller/recording_failure_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace tovrin::desktop {

QString Controller::logRecordingOutcome(RecordingWriter::State previous, const RecordingWriter::Status& recording) {
    if (recording.state == previous) {
        return {};
    }
    // The whole path: the file is found without asking where the save
    // dialog put it.
    const QString path = QDir::toNativeSeparators(
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(recording.path))).absoluteFilePath());
    if (recording.state == RecordingWriter::State::Failed) {
        const QString reason = recordingFailureText(recording);
        logSessionEvent("recording_failed", {{QStringLiteral("reason"), reason}, {QStringLiteral("path"), path}});
        if (recording.systemError != 0 || recording.fileRemoved) {
            filesRefused_.push_back(recording);
        }
        return desktop::tr("记录失败：") + reason;
    }
    if (recording.state == RecordingWriter::State::Finished) {
        logSessionEvent("recording_completed", {{QStringLiteral("blocks"), QString::number(recording.blocksWritten)},
                                                {QStringLiteral("path"), path}});
        return desktop::tr("记录已保存：") + path;
    }
    return {};
}

void Controller::beginEnding() {
    if (!ending_) {
        refusedBeforeEnding_ = filesRefused_.size();
    }
    ending_ = true;
}

std::vector<RecordingWriter::Status> Controller::concludeRecordings(bool nobodyWatches) {
    if (engine_) {
        // The run ends before the manual recording, so that the file keeps
        // every sample the run had.
        shutDownTasks();
        engine_->stop();
        engine_->waitForWriters();
        const RecordingWriter::State previous = snapshot_.recording.state;
        snapshot_.recording = pollEngine().recording;
        logRecordingOutcome(previous, snapshot_.recording);
    }
    std::vector<RecordingWriter::Status> refused = std::exchange(filesRefused_, {});
    // Without an ending begun, the run itself (a self-test's verdict) has
    // told what it met.
    const std::size_t told = ending_ ? std::min(refusedBeforeEnding_, refused.size()) : refused.size();
    const std::size_t seen = nobodyWatches ? 0 : told;
    refusedBeforeEnding_ = 0;
    refused.erase(refused.begin(), refused.begin() + static_cast<std::ptrdiff_t>(seen));
    return refused;
}

void Controller::endSession() {
    if (sessionEnded_) {
        return;
    }
    sessionEnded_ = true;
    // A background enumeration must be over before any member goes.
    waitForPendingEnumeration();
    cancelReplayLoading();
    // Every recording's end is in the log before the session's.
    concludeRecordings();
    powerMonitor_.reset();
    logSessionEvent("session_end", {{QStringLiteral("acquisitionRunning"), snapshot_.running}});
}

} // namespace tovrin::desktop
