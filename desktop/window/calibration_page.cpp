#include "desktop/window/calibration_page.h"

#include "desktop/window/nameplate_settings.h"

namespace tovrin::desktop {

CalibrationPage::CalibrationPage(NameplateSettings* nameplate) : nameplate_(nameplate) {
    setObjectName(QStringLiteral("calibrationScrollArea"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setWidget(nameplate_);
}

CalibrationPage::~CalibrationPage() = default;

} // namespace tovrin::desktop
