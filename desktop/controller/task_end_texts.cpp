/*
 * Builds the closing message of a task from translated pieces. taskErrorText and
 * engineFailureReason turn a failure into a reason, interruptedMessage and notStartedMessage put a
 * reason behind their sentence, and withIncompleteFileNote appends to a finished message.
 */
#include "desktop/controller/task_end_texts.h"

#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/controller/recording_failure_text.h"
#include "desktop/controller/recording_file_error_text.h"

#include <QDir>
#include <QFile>

namespace tovrin::desktop {

namespace {

// A reason given as a phrase ends its sentence before the next one.
QString asSentence(const QString& text) {
    // Full-width and ASCII marks both count as an end. An empty text is returned as it is and gets
    // no lone full stop.
    static const QString kEnds = QStringLiteral("。．.！!？?");
    if (text.isEmpty() || kEnds.contains(text.back())) {
        return text;
    }
    return text + tr("。");
}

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
    // The order is the precedence: a file error, then a write failure, then the engine's message,
    // and the fallback only when that message is empty.
    if (engine.fileError) {
        return recordingFileErrorText(*engine.fileError);
    }
    if (engine.writeFailure) {
        return recordingFailureText(*engine.writeFailure);
    }
    return runtimeReason(engine.message.empty() ? fallback : engine.message);
}

QString withIncompleteFileNote(const QString& endMessage, const TaskStatus& engine) {
    if (engine.incompleteFile.empty()) {
        return endMessage;
    }
    // The path takes its native form before the search, so contains finds it only if endMessage
    // spells it the same way.
    const QString path = QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(engine.incompleteFile)));
    const QString note = endMessage.contains(path) ? tr("该文件未完成，保存了到此时为止的数据。")
                                                   : tr("记录文件 %1 未完成，保存了到此时为止的数据。").arg(path);
    return asSentence(endMessage) + QLatin1Char(' ') + note;
}

} // namespace tovrin::desktop
