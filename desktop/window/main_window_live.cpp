// The live page's editor of the measurement display.
#include "desktop/window/main_window.h"

namespace tovrin::desktop {

void MainWindow::editMeasurementDisplay(int /*frame*/) {}

} // namespace tovrin::desktop
