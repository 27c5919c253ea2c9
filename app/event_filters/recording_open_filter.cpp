/*
 * Draws a local path out of each file-open event and passes it to the callback, or holds it until
 * a callback is set. Events that yield no local path go on unchanged.
 */
#include "app/event_filters/recording_open_filter.h"

#include <QFileOpenEvent>
#include <QUrl>

#include <utility>

namespace tovrin::desktop {

RecordingOpenFilter::RecordingOpenFilter(QObject* parent) : QObject(parent) {}

bool RecordingOpenFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FileOpen) {
        return QObject::eventFilter(watched, event);
    }
    const auto* fileOpen = static_cast<QFileOpenEvent*>(event);
    QString path = fileOpen->file();
    if (path.isEmpty()) {
        const QUrl url = fileOpen->url();
        if (!url.isLocalFile()) {
            return QObject::eventFilter(watched, event);
        }
        path = url.toLocalFile();
        if (path.isEmpty()) {
            return QObject::eventFilter(watched, event);
        }
    }
    deliver(path);
    // Consumed even if the callback refuses the file or the path is only being kept.
    return true;
}

void RecordingOpenFilter::setFileOpenCallback(FileOpenCallback callback) {
    callback_ = std::move(callback);
    if (callback_ && !pendingPath_.isEmpty()) {
        // The path is taken out before the callback runs, so a callback that comes back into this
        // object does not meet it again.
        callback_(std::exchange(pendingPath_, QString()));
    }
}

std::optional<bool> RecordingOpenFilter::deliver(const QString& path) {
    if (callback_) {
        return callback_(path);
    }
    // A request only to come to the front leaves a waiting recording waiting.
    if (!path.isEmpty()) {
        pendingPath_ = path;
    }
    // No value means not decided yet, as distinct from false, the callback's refusal.
    return std::nullopt;
}

} // namespace tovrin::desktop
