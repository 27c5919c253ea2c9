#include "desktop/controller/controller.h"

#include "core/translation.h"
#include "desktop/controller/recording_failure_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
        if (ending_ && recording.systemError != 0) {
            filesRefusedWhileEnding_.push_back(recording);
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

std::vector<RecordingWriter::Status> Controller::concludeRecordings() {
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
    return std::exchange(filesRefusedWhileEnding_, {});
}

} // namespace tovrin::desktop
