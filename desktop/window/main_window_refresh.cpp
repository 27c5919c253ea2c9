// The window's answer to a new channel list and to every controller update.
#include "desktop/window/main_window.h"

namespace tovrin::desktop {

void MainWindow::syncChannels() {}

void MainWindow::refresh() {}

} // namespace tovrin::desktop
