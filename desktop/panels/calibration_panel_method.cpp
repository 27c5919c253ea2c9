// Adapting the method widgets to the selected channel.

#include "desktop/panels/calibration_panel.h"

namespace tovrin::desktop {

void CalibrationPanel::updateMethodUi() {}

} // namespace tovrin::desktop
