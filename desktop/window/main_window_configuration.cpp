// The channel configuration table and the drafts of its editors.
#include "desktop/window/main_window.h"

namespace tovrin::desktop {

void MainWindow::rebuildChannelConfigTable() {}

void MainWindow::discardNameplateDrafts(const std::string& /*channelId*/) {}

void MainWindow::openChannelCalibration(const std::string& /*channelId*/) {}

} // namespace tovrin::desktop
