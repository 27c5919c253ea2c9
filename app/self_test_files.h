#pragma once

// The files the self-tests leave for the script that ran them. Each is
// written whole or not at all: a failed open, write or commit is a failure,
// and a file that failed is never left half-written.

#include <QByteArray>
#include <QString>

class QJsonObject;
class QWidget;

namespace tovrin::desktop {

bool writeWholeFile(const QString& path, const QByteArray& bytes);

// The report as indented JSON, its keys in alphabetical order.
bool writeJsonReport(const QString& path, const QJsonObject& report);

// The widget rendered with its children, in the image format its file
// name's suffix names, at the default quality.
bool saveWidgetImage(QWidget& widget, const QString& path);

} // namespace tovrin::desktop
