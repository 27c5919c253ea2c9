// The open recording: its replacement and its background load's progress.
#include "desktop/window/main_window.h"

namespace tovrin::desktop {

void MainWindow::onReplayChanged() {}

void MainWindow::updateReplayProgress() {}

} // namespace tovrin::desktop
