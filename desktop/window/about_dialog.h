#pragma once

// The about dialog: version and product, the machine and its run-time
// environment, and a button that copies both as text.

class QWidget;

namespace tovrin::desktop {

class Controller;

// Modal, parented to window; reads the theme and the controller's device
// description when it opens.
void showAboutDialog(QWidget* window, const Controller& controller);

} // namespace tovrin::desktop
