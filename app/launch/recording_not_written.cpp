#include "app/launch/recording_not_written.h"

#include "app/launch/exit_codes.h"
#include "app/launch/terminal_lines.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/controller/recording_failure_text.h"

#include <QFile>
#include <QFileInfo>

namespace tovrin::desktop {

QString recordingNotWrittenText(const RecordingWriter::Status& recording) {
    const qint64 kept = QFileInfo(QFile::decodeName(QByteArray::fromStdString(recording.path))).size();
    const QString failure = recordingFailureText(recording);
    return kept > 0 ? tr("%1；文件保留了已写入的 %2 字节").arg(failure, QString::number(kept))
                    : tr("%1；文件中没有写入任何内容").arg(failure);
}

int concludeRecordingsAtExit(Controller& controller, int exitCode) {
    const std::vector<RecordingWriter::Status> refused = controller.concludeRecordings();
    for (const RecordingWriter::Status& recording : refused) {
        sayWhyItEnds(recordingNotWrittenText(recording));
    }
    return refused.empty() || exitCode != kExitSuccess ? exitCode : kExitRecordingNotWritten;
}

} // namespace tovrin::desktop
