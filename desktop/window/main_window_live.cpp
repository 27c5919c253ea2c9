// The live page's editor of the measurement display.
#include "desktop/window/main_window.h"

#include "desktop/window/live_page.h"

namespace tovrin::desktop {

void MainWindow::editMeasurementDisplay(int frame) {
    if (parts_.livePage != nullptr) {
        parts_.livePage->editMeasurementDisplay(frame);
    }
}

} // namespace tovrin::desktop
