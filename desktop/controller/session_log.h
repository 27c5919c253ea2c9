#pragma once

// The per-launch session log: one JSON object per line in
// <local data>/logs/TOVRIN_<yyyyMMdd_HHmmss>_<six unique characters>.log.
// The file has its name from the moment it is created, so that what was
// written is on disk whatever ends the process, and each line is flushed
// before write() returns, so a crash loses at most the line being written.
// A log that cannot be created leaves the launch without one; nothing is
// buffered for later.

#include <QDateTime>
#include <QFile>
#include <QJsonObject>

namespace tovrin::desktop {

class SessionLog {
public:
    // Creates the log file; false (and no log) when there is no usable local
    // data folder or the file cannot be made.
    bool open(const QDateTime& startTime);
    bool isOpen() const;
    QString fileName() const;

    // One compact line; write errors are ignored.
    void write(const QJsonObject& line);

private:
    QFile file_;
};

// The folder of the logs: <local data>/logs; empty without a local data folder.
QString sessionLogFolder();

// The local time of writing as the log and the last-stop record show it,
// for example 2025-03-04T09:15:02.481.
QString sessionLogTime(const QDateTime& time);

} // namespace tovrin::desktop
