// The sensor nameplate editors and the pending input settings.
#include "desktop/window/main_window.h"

namespace tovrin::desktop {

void MainWindow::nameplateEdited() {}

void MainWindow::sensitivityUnitChanged(int /*index*/) {}

void MainWindow::saveNameplate() {}

void MainWindow::discardNameplate() {}

void MainWindow::applyPendingSettings() {}

void MainWindow::discardPendingSettings() {}

} // namespace tovrin::desktop
