#pragma once

// The calibration page (stack page 1): a frameless scroll area
// "calibrationScrollArea" around the calibration panel, which shows the
// sensor nameplate form inside its nameplate area, adds its own rows to the
// form and its own button to the form's action row. A line of controls
// that the view's bottom edge would cut, just above the status dock's
// handle, stays out of view until scrolled to.

#include "desktop/window/edge_keeping_scroll_area.h"

namespace tovrin::desktop {

class CalibrationPanel;
class Controller;
class NameplateSettings;
struct WindowTick;

class CalibrationPage : public EdgeKeepingScrollArea {
    Q_OBJECT

public:
    // window: the panel's first parent, as the panel expects.
    CalibrationPage(Controller& controller, NameplateSettings* nameplate, QWidget* window);
    ~CalibrationPage() override;

    CalibrationPanel* calibrationPanel() const { return calibrationPanel_; }
    NameplateSettings* nameplate() const { return nameplate_; }

    // The page's share of the window's refresh: a calibration belongs to a
    // measured channel, so the panel is usable only while one is selected,
    // running or not (a running calibration preview must stay stoppable).
    void refreshAvailability(const WindowTick& tick);

private:
    NameplateSettings* nameplate_;
    CalibrationPanel* calibrationPanel_;
};

} // namespace tovrin::desktop
