// The two sensor-type selectors, one per tab, showing the same choice.

#include "desktop/panels/calibration_panel.h"

namespace tovrin::desktop {

void CalibrationPanel::refreshSensorTypeSelectors() {}

void CalibrationPanel::onSensorTypeChanged(QComboBox*) {}

} // namespace tovrin::desktop
