/*
 * Puts the calibration panel into a scrolling page and enables it according to the selected
 * channel.
 */
#include "desktop/window/calibration_page.h"

#include "desktop/panels/calibration_panel.h"
#include "desktop/window/nameplate_settings.h"
#include "desktop/window/widget_updates.h"
#include "desktop/window/window_tick.h"

namespace tovrin::desktop {

// nameplate must not be null: its action row is fetched while the members are initialised.
CalibrationPage::CalibrationPage(Controller& controller, NameplateSettings* nameplate, QWidget* window)
    : nameplate_(nameplate),
      calibrationPanel_(new CalibrationPanel(&controller, nameplate, window, nameplate->actionRow())) {
    setObjectName(QStringLiteral("calibrationScrollArea"));
    setEdgeKeptWidget(calibrationPanel_);
}

CalibrationPage::~CalibrationPage() = default;

void CalibrationPage::refreshAvailability(const WindowTick& tick) {
    // The null test comes first, since with no channel selected there is nothing to ask whether it
    // is calculated.
    setEnabledIfChanged(calibrationPanel_, tick.selected != nullptr && !tick.selected->calculated);
}

} // namespace tovrin::desktop
