#pragma once

// The about dialog: version and product, the machine and its run-time
// environment, and a button that copies both as text.

#include <memory>

class QAbstractButton;
class QDialog;
class QWidget;

namespace tovrin::desktop {

class Controller;
struct AboutRows;

// "aboutSoftwareDialog", 600 px wide, parented to window and built in the
// current theme with the rows as they stand now; not yet shown.
std::unique_ptr<QDialog> makeAboutDialog(QWidget* window, const Controller& controller);

// Puts environmentInfoText(rows) on the clipboard (when there is one) and
// marks button "已复制" until the dialog closes.
void copyEnvironmentInfo(const AboutRows& rows, QAbstractButton& button);

// Modal, parented to window; reads the theme and the controller's device
// description when it opens.
void showAboutDialog(QWidget* window, const Controller& controller);

} // namespace tovrin::desktop
