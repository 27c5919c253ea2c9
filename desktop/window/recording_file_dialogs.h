#pragma once

// The file dialogs of the manual recording and of opening a recording, and
// the name a new recording is offered under.

#include <QDateTime>
#include <QString>

#include <memory>

class QFileDialog;
class QWidget;

namespace tovrin::desktop {

// "TOVRIN_", the local time as yyyyMMdd_HHmmss, "_", the first six
// hexadecimal digits of a new random UUID, ".tov": two recordings started
// within one second get different names.
QString defaultRecordingName(const QDateTime& localTime);

// Where both dialogs start: the folder acquisition tasks start in too.
// whyHome: why the home folder was chosen over the documents folder, or
// empty.
QString recordingDialogFolder(QString* whyHome = nullptr);

// "saveRecordingDialog": the widget-based save dialog at path, with the
// ".tov" suffix added to a bare name; a name that is taken is refused with
// the reason and the dialog asks again.
std::unique_ptr<QFileDialog> makeSaveRecordingDialog(QWidget* parent, const QString& path);

// "openRecordingDialog": the widget-based dialog of an existing recording.
std::unique_ptr<QFileDialog> makeOpenRecordingDialog(QWidget* parent, const QString& folder);

} // namespace tovrin::desktop
