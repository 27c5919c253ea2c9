#pragma once

// The calibration page (stack page 1): a frameless scroll area
// "calibrationScrollArea" around the calibration panel, which shows the
// sensor nameplate form inside its nameplate area, adds its own rows to the
// form and its own button to the form's action row.

#include <QScrollArea>

namespace tovrin::desktop {

class CalibrationPanel;
class Controller;
class NameplateSettings;
struct WindowTick;

class CalibrationPage : public QScrollArea {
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
    // calibration_page_edge.cpp: a line of controls cut by the view's bottom
    // edge would read as underlined by the status dock's handle just below
    // it; the view ends above such a line instead, and shows it whole once
    // scrolled to.
    void watchTheBottomEdge();
    void endAboveACutLine();

    NameplateSettings* nameplate_;
    CalibrationPanel* calibrationPanel_;
};

} // namespace tovrin::desktop
