// The header's scenario box and its connect button.
#include "desktop/window/main_window.h"

namespace tovrin::desktop {

void MainWindow::scenarioActivated(int /*row*/) {}

void MainWindow::toggleDeviceConnection() {}

} // namespace tovrin::desktop
