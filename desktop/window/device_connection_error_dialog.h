#pragma once

// The modal dialog that reports a failed device connection or
// disconnection: a red exclamation icon beside the title and the reason.

#include <QString>

#include <memory>

class QDialog;
class QPixmap;
class QWidget;

namespace tovrin::desktop {

// "deviceConnectionErrorDialog", 420 to 540 px wide; the detail wraps and can
// be selected and copied. Built in the current theme.
std::unique_ptr<QDialog> makeDeviceConnectionErrorDialog(QWidget* parent, const QString& title,
                                                         const QString& detail);

// Builds the dialog, runs it modally and destroys it.
void showDeviceConnectionError(QWidget* parent, const QString& title, const QString& detail);

// The dialog's 36 x 36 icon: 72 x 72 pixels at device pixel ratio 2.
QPixmap deviceConnectionErrorIcon(bool dark);

} // namespace tovrin::desktop
