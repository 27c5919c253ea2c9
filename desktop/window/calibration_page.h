#pragma once

// The calibration page (stack page 1): a frameless scroll area
// "calibrationScrollArea" around the calibration panel, which places the
// sensor nameplate form inside its nameplate area. Until the panel is part
// of the page, the scroll area shows the nameplate form itself.

#include <QScrollArea>

namespace tovrin::desktop {

class NameplateSettings;

class CalibrationPage : public QScrollArea {
    Q_OBJECT

public:
    explicit CalibrationPage(NameplateSettings* nameplate);
    ~CalibrationPage() override;

    NameplateSettings* nameplate() const { return nameplate_; }

private:
    NameplateSettings* nameplate_;
};

} // namespace tovrin::desktop
