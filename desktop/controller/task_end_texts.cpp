#include "desktop/controller/task_end_texts.h"

#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/controller/recording_file_error_text.h"

#include <QDir>
#include <QFile>

namespace tovrin::desktop {

namespace {

QString withReason(QString text, const QString& reason) {
    if (!reason.isEmpty()) {
        text += QLatin1Char(' ') + reason;
    }
    return text;
}

} // namespace

QString runtimeReason(const std::string& reason) {
    return translateRuntimeText(QString::fromStdString(reason));
}

QString interruptedMessage(const QString& reason) {
    return withReason(tr("采集任务已中断。"), reason);
}

QString notStartedMessage(const QString& reason) {
    return withReason(tr("采集任务未能开始记录。"), reason);
}

QString taskErrorText(const std::exception& error) {
    if (const auto* fileError = dynamic_cast<const RecordingFileError*>(&error)) {
        return recordingFileErrorText(*fileError);
    }
    return runtimeReason(error.what());
}

QString engineFailureReason(const TaskStatus& engine, const std::string& fallback) {
    if (engine.fileError) {
        return recordingFileErrorText(*engine.fileError);
    }
    return runtimeReason(engine.message.empty() ? fallback : engine.message);
}

QString incompleteFileNote(const TaskStatus& engine) {
    if (engine.incompleteFile.empty()) {
        return {};
    }
    const QString path = QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(engine.incompleteFile)));
    return tr("记录文件 %1 未完成，保存了到此时为止的数据。").arg(path);
}

} // namespace tovrin::desktop
