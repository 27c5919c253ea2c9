// The calibration page's share of the window's handlers.
#include "desktop/window/main_window.h"

namespace tovrin::desktop {

// The selection changed while the calibration page is shown.
void MainWindow::selectCalibrationMethodTab() {}

} // namespace tovrin::desktop
