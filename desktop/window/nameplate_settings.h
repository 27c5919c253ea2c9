#pragma once

// The sensor nameplate form "nameplateSettings": the unit, sensitivity (with
// its unit), range, sensitivity per unit and zero voltage of the selected
// channel's sensor, and the save and discard buttons with the saved state.
// It is built with the configuration page and shown on the calibration page,
// whose panel adds its own rows to the form and its own button to the action
// row. What the fields mean and how they are saved belongs to the window's
// nameplate handlers.

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QPushButton;

namespace tovrin::desktop {

class ComboOptionsModel;
class FlowLayout;

class NameplateSettings : public QWidget {
    Q_OBJECT

public:
    NameplateSettings();
    ~NameplateSettings() override;

    QFormLayout* nameplateForm() const { return nameplateForm_; }
    // Save, discard and the saved state, on as many lines as the form's
    // width needs; the calibration panel inserts its own button before the
    // saved state.
    FlowLayout* actionRow() const { return actionRow_; }

    QComboBox* sensorUnitSelect() const { return sensorUnitSelect_; }
    QDoubleSpinBox* sensorSensitivityInput() const { return sensorSensitivityInput_; }
    QComboBox* sensorSensitivityUnit() const { return sensorSensitivityUnit_; }
    ComboOptionsModel* sensitivityUnitOptions() const { return sensitivityUnitOptions_; }
    QDoubleSpinBox* sensorRangeInput() const { return sensorRangeInput_; }
    QLabel* bridgeSensitivityPerUnit() const { return bridgeSensitivityPerUnit_; }
    QDoubleSpinBox* lvdtNameplateZeroVoltage() const { return lvdtNameplateZeroVoltage_; }
    QPushButton* saveNameplateSettings() const { return saveNameplateSettings_; }
    QPushButton* discardNameplateSettings() const { return discardNameplateSettings_; }
    QLabel* nameplateStatus() const { return nameplateStatus_; }

private:
    void buildEditors();

    QFormLayout* nameplateForm_ = nullptr;
    FlowLayout* actionRow_ = nullptr;
    QComboBox* sensorUnitSelect_ = nullptr;
    QDoubleSpinBox* sensorSensitivityInput_ = nullptr;
    QComboBox* sensorSensitivityUnit_ = nullptr;
    ComboOptionsModel* sensitivityUnitOptions_ = nullptr;
    QDoubleSpinBox* sensorRangeInput_ = nullptr;
    QLabel* bridgeSensitivityPerUnit_ = nullptr;
    QDoubleSpinBox* lvdtNameplateZeroVoltage_ = nullptr;
    QPushButton* saveNameplateSettings_ = nullptr;
    QPushButton* discardNameplateSettings_ = nullptr;
    QLabel* nameplateStatus_ = nullptr;
};

} // namespace tovrin::desktop
