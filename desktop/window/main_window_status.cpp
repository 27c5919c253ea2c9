// The status presentation, the channel inspector and the device tree, at
// their places in syncChannels, refresh and the device handlers. They follow
// the controller once these views exist; until then they leave the views
// as built.
#include "desktop/window/main_window.h"

namespace tovrin::desktop {

void MainWindow::resetStatusModel() {}

void MainWindow::rebuildDeviceTree() {}

void MainWindow::updateInspector() {}

void MainWindow::refreshStatusPanel() {}

void MainWindow::resetDeviceStatusPaging() {}

} // namespace tovrin::desktop
