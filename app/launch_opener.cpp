/*
 * Opens a recording in the main window and reports success as a bool, raising the window when it
 * worked. Both public functions share openRecording and, unless quiet, show its refusal in an
 * error box: the launch waits in exec(), the later request returns while the box is still open.
 */
#include "app/launch_opener.h"

#include "core/translation.h"
#include "desktop/window/main_window.h"
#include "recording/recording_reader.h"

#include <QFileInfo>
#include <QMessageBox>

#include <stdexcept>

namespace tovrin::desktop {

namespace {

// Internal to this code: it chooses the error text, while callers learn only whether the outcome
// was Opened.
enum class OpenOutcome { Opened, NotARecording, Unreadable };

// Whether the file starts as a recording: the reader's own check of the
// first bytes, so that nothing of the running replay is touched for a file
// that is none.
bool startsAsRecording(const QString& path) {
    try {
        RecordingReader reader(path.toStdString());
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

void bringToFront(MainWindow& window) {
    // The window's own windowState() is its shared facts, not the widget's state.
    QWidget& widget = window;
    // Changes just two bits, so a maximized window stays maximized: Minimized with Maximized
    // becomes Maximized with Active. Without clearing the minimized bit, show() would leave the
    // window minimized.
    widget.setWindowState((widget.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

OpenOutcome openRecording(MainWindow& window, const QString& path) {
    const QFileInfo file(path);
    // Asked first, so that a readable file with foreign content gets its own message. A path that
    // is no file skips this test and is refused by the next one before openRecordingFile is
    // called.
    if (file.isFile() && file.isReadable() && !startsAsRecording(file.absoluteFilePath())) {
        return OpenOutcome::NotARecording;
    }
    if (!file.isFile() || !window.openRecordingFile(file.absoluteFilePath())) {
        return OpenOutcome::Unreadable;
    }
    bringToFront(window);
    return OpenOutcome::Opened;
}

QMessageBox* openErrorBox(MainWindow& window, const QString& path, OpenOutcome outcome) {
    // Each text ends with its own line break, which puts the path appended below on a separate
    // line.
    const QString text = outcome == OpenOutcome::NotARecording
                             ? tr("此文件不是 TOVRIN 测量记录，无法打开。\n")
                             : tr("无法读取此 .tov 记录，请检查文件路径及文件内容。\n");
    auto* box = new QMessageBox(QMessageBox::Critical, tr("无法打开记录"), text + path, QMessageBox::Ok, &window);
    box->setObjectName(QStringLiteral("recordingOpenError"));
    // The window is the parent, but the box already deletes itself on closing, so the pointer is
    // not to be used after that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

} // namespace

bool openRecordingAtLaunch(MainWindow& window, const QString& path, bool quiet) {
    const OpenOutcome outcome = openRecording(window, path);
    if (outcome != OpenOutcome::Opened && !quiet) {
        openErrorBox(window, path, outcome)->exec();
    }
    return outcome == OpenOutcome::Opened;
}

bool openRequestedRecording(MainWindow& window, const QString& path, bool quiet) {
    // An empty path is a request to raise the window only, and it counts as success.
    if (path.isEmpty()) {
        bringToFront(window);
        return true;
    }
    const OpenOutcome outcome = openRecording(window, path);
    if (outcome != OpenOutcome::Opened && !quiet) {
        QMessageBox* box = openErrorBox(window, path, outcome);
        // Raised before the box opens, so that the box comes up over a visible window.
        bringToFront(window);
        box->open();
    }
    return outcome == OpenOutcome::Opened;
}

} // namespace tovrin::desktop
