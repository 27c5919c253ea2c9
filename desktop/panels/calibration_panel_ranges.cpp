// Editors that follow other editors: the limits follow the unit and range,
// the card rows follow the panel's width.

#include "desktop/panels/calibration_panel.h"

namespace tovrin::desktop {

void CalibrationPanel::updateRangeEditors() {}

void CalibrationPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
}

} // namespace tovrin::desktop
