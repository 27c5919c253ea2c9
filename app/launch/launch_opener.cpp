/*
 * Turns a path into an open recording or into a refusal the user can read. Both public functions
 * go through openRecording, whose outcome selects the sentence from refusalReason when a box is
 * needed. They differ in how that box is shown: the launch blocks in exec(), while a request to a
 * running window uses open() and returns at once.
 */
#include "app/launch/launch_opener.h"

#include "app/single_instance/window_activation.h"
#include "core/translation.h"
#include "desktop/window/main_window.h"
#include "recording/recording_reader.h"

#include <QFileInfo>
#include <QMessageBox>

#include <stdexcept>

namespace tovrin::desktop {

namespace {

// Whether the file starts as a recording: the reader's own check of the
// first bytes, so that nothing of the running replay is touched for a file
// that is none.
bool startsAsRecording(const QString& path) {
    try {
        // Constructing the reader is the whole test, and it is dropped on return. Only
        // std::runtime_error counts as a "no"; another exception type would pass through to the
        // caller.
        RecordingReader reader(path.toStdString());
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

OpenOutcome openRecording(MainWindow& window, const QString& path, const ActivationTokens& tokens) {
    const QFileInfo file(path);
    // The content check runs only on a file that can be read, so that NotARecording is about
    // content alone. A missing path or a folder fails isFile() here and becomes Unreadable below,
    // without the window being asked.
    if (file.isFile() && file.isReadable() && !startsAsRecording(file.absoluteFilePath())) {
        return OpenOutcome::NotARecording;
    }
    if (!file.isFile() || !window.openRecordingFile(file.absoluteFilePath())) {
        return OpenOutcome::Unreadable;
    }
    bringToFront(window, tokens);
    return OpenOutcome::Opened;
}

QMessageBox* openErrorBox(MainWindow& window, const QString& path, OpenOutcome outcome) {
    auto* box = new QMessageBox(QMessageBox::Critical, tr("无法打开记录"), refusalReason(outcome) + u'\n' + path,
                                QMessageBox::Ok, &window);
    box->setObjectName(QStringLiteral("recordingOpenError"));
    // The box frees itself on closing, so no caller may touch the pointer once exec() has returned
    // or the opened box is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

} // namespace

QString refusalReason(OpenOutcome outcome) {
    switch (outcome) {
    case OpenOutcome::NotARecording: return tr("此文件不是 TOVRIN 测量记录，无法打开。");
    case OpenOutcome::Unreadable: return tr("无法读取此 .tov 记录，请检查文件路径及文件内容。");
    case OpenOutcome::Opened: break;
    }
    return {};
}

OpenOutcome openRecordingAtLaunch(MainWindow& window, const QString& path, bool quiet) {
    const OpenOutcome outcome = openRecording(window, path, {});
    if (outcome != OpenOutcome::Opened && !quiet) {
        openErrorBox(window, path, outcome)->exec();
    }
    return outcome;
}

OpenOutcome openRequestedRecording(MainWindow& window, const QString& path, const ActivationTokens& tokens,
                                   bool quiet) {
    if (path.isEmpty()) {
        bringToFront(window, tokens);
        return OpenOutcome::Opened;
    }
    const OpenOutcome outcome = openRecording(window, path, tokens);
    if (outcome != OpenOutcome::Opened) {
        QMessageBox* box = quiet ? nullptr : openErrorBox(window, path, outcome);
        // The window is raised before the box opens over it; a quiet request has no box but still
        // raises the window.
        bringToFront(window, tokens);
        if (box != nullptr) {
            box->open();
        }
    }
    return outcome;
}

} // namespace tovrin::desktop
