#pragma once

// The files the self-tests leave for the script that ran them. Each is
// written whole or not at all: a failed open, write or commit is a failure,
// and a file that failed is never left half-written.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QJsonObject;
class QWidget;

namespace tovrin::desktop {

// The outcome of writing one file.
struct FileWrite {
    // The file's path and what went wrong, for the terminal; empty when the
    // file was written.
    QString failure;

    bool written() const { return failure.isEmpty(); }
};

FileWrite writeWholeFile(const QString& path, const QByteArray& bytes);

// The report as indented JSON, its keys in alphabetical order.
FileWrite writeJsonReport(const QString& path, const QJsonObject& report);

// The widget rendered with its children, in the image format its file
// name's suffix names, at the default quality.
FileWrite saveWidgetImage(QWidget& widget, const QString& path);

// The paths as one list for the line a passing self-test leaves.
QString writtenFiles(const QStringList& paths);

} // namespace tovrin::desktop
