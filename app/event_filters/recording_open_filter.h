#pragma once

// Takes the desktop's requests to open a recording (a file opened from the
// file manager) and gives each to the launch opener once that exists; until
// then it keeps the newest path.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tovrin::desktop {

class RecordingOpenFilter : public QObject {
    Q_OBJECT

public:
    // Whether the recording was opened.
    using FileOpenCallback = std::function<bool(const QString& path)>;

    explicit RecordingOpenFilter(QObject* parent);

    // Catches file-open events; a non-local URL is left to the application.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Replaces the callback; a set callback takes a waiting path at once.
    void setFileOpenCallback(FileOpenCallback callback);
    // Hands the path to the callback and answers whether it was opened, or
    // keeps it (replacing an earlier one) while there is no callback and
    // answers nothing.
    std::optional<bool> deliver(const QString& path);

    bool hasPendingPath() const { return !pendingPath_.isEmpty(); }

private:
    FileOpenCallback callback_;
    QString pendingPath_;
};

} // namespace tovrin::desktop
