// What the live plot deck's changes hand on to the other parts and to the
// engine.
#include "desktop/window/main_window.h"

namespace tovrin::desktop {

void MainWindow::propagateLiveCurveColours() {}

void MainWindow::pushDisplayedChannels() {}

} // namespace tovrin::desktop
