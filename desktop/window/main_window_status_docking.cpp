// The status dock's placement manager and its title bar.
#include "desktop/window/main_window.h"

namespace tovrin::desktop {

void MainWindow::attachStatusDocking() {}

void MainWindow::setStatusDockingLocked(bool /*locked*/) {}

} // namespace tovrin::desktop
