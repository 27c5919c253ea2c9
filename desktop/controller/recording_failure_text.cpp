/*
 * Words a failed recording from the writer's status: the writer's own message when the system is
 * not to blame, otherwise the full path with the cause.
 */
#include "desktop/controller/recording_failure_text.h"

#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/controller/recording_file_error_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tovrin::desktop {

QString recordingFailureText(const RecordingWriter::Status& recording) {
    if (recording.systemError == 0 && !recording.fileRemoved) {
        return translateRuntimeText(QString::fromStdString(recording.error));
    }
    const QString path = QFile::decodeName(QByteArray::fromStdString(recording.path));
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // Comes before the error number, so a deleted file is named as the cause even when a system
    // error was recorded too.
    if (recording.fileRemoved) {
        return tr("记录文件 %1 在记录期间被删除").arg(shown);
    }
    return tr("记录文件 %1 未能写入：%2").arg(shown, recordingSystemReason(path, recording.systemError));
}

} // namespace tovrin::desktop
