// The calibration page's share of the window's handlers.
#include "desktop/window/main_window.h"

#include "desktop/panels/calibration_panel.h"
#include "desktop/window/calibration_page.h"

namespace tovrin::desktop {

// The selection changed while the calibration page is shown.
void MainWindow::selectCalibrationMethodTab() {
    if (parts_.calibrationPage != nullptr) {
        parts_.calibrationPage->calibrationPanel()->selectMethodTabForChannel();
    }
}

} // namespace tovrin::desktop
