// The refresh on every controller update.

#include "desktop/panels/calibration_panel.h"

namespace tovrin::desktop {

void CalibrationPanel::refresh() {}

} // namespace tovrin::desktop
