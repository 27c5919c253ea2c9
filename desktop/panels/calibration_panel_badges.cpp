// The mark of the method the selected channel runs on.

#include "desktop/panels/calibration_panel.h"

namespace tovrin::desktop {

void CalibrationPanel::updateActiveMethodBadges(bool, bool) {}

} // namespace tovrin::desktop
