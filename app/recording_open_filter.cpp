/*
 * Turns QFileOpenEvent into a local path and passes it to one callback. eventFilter takes the path
 * from the event, deliver calls the callback or keeps the path while none is set, and
 * setFileOpenCallback hands over what was kept.
 */
#include "app/recording_open_filter.h"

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
        // A URL that is not a local file is left to normal event handling instead of being
        // consumed.
        if (!url.isLocalFile()) {
            return QObject::eventFilter(watched, event);
        }
        path = url.toLocalFile();
        if (path.isEmpty()) {
            return QObject::eventFilter(watched, event);
        }
    }
    deliver(path);
    return true;
}

void RecordingOpenFilter::setFileOpenCallback(FileOpenCallback callback) {
    callback_ = std::move(callback);
    if (callback_ && !pendingPath_.isEmpty()) {
        // The exchange empties pendingPath_ before the callback runs, so the path is delivered
        // once.
        callback_(std::exchange(pendingPath_, QString()));
    }
}

void RecordingOpenFilter::deliver(const QString& path) {
    if (callback_) {
        callback_(path);
    } else {
        // Only one path waits: a second request before the callback is set replaces the first.
        pendingPath_ = path;
    }
}

} // namespace tovrin::desktop
