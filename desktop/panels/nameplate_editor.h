#pragma once

// The sensor nameplate form of the selected channel: filling it from the
// channel (or its unsaved draft), turning the user's edits into drafts,
// showing the sensitivity in the unit the user chose, saving a draft (into
// the device for a bridge sensor, into the calibration archive otherwise)
// and discarding it, and the form's enable rules. The widgets belong to the
// form; the editor only reads and writes them.
//
//   nameplate_editor.cpp        filling the form, the sensitivity unit
//   nameplate_editor_edits.cpp  edits, save, discard
//   nameplate_editor_state.cpp  the refresh's enable rules and texts

#include "core/channel_descriptor.h"
#include "desktop/panels/calibration_access.h"
#include "desktop/panels/channel_editor_rules.h"
#include "desktop/panels/nameplate_drafts.h"

#include <QSignalBlocker>

#include <array>

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QPushButton;

namespace tovrin::desktop {

class ComboOptionsModel;
class Controller;

struct NameplateWidgets {
    QFormLayout* form = nullptr;
    QComboBox* unit = nullptr;               // "sensorUnitSelect", data: the unit code
    QDoubleSpinBox* sensitivity = nullptr;   // "sensorSensitivityInput"
    QComboBox* sensitivityUnit = nullptr;    // "sensorSensitivityUnit"
    ComboOptionsModel* sensitivityUnitOptions = nullptr;
    QDoubleSpinBox* range = nullptr;         // "sensorRangeInput"
    QLabel* perUnit = nullptr;               // "bridgeSensitivityPerUnit"
    QDoubleSpinBox* zero = nullptr;          // "lvdtNameplateZeroVoltage"
    QPushButton* save = nullptr;             // "saveNameplateSettings"
    QPushButton* discard = nullptr;          // "discardNameplateSettings"
    QLabel* status = nullptr;                // 待保存 / 已保存
};

class NameplateEditor {
public:
    NameplateEditor(Controller& controller, NameplateWidgets widgets);

    // Not owned; null: no calibration page.
    void setCalibration(CalibrationAccess* calibration);

    NameplateDrafts& drafts() { return drafts_; }
    const NameplateDrafts& drafts() const { return drafts_; }
    // The factor of the sensitivity unit shown to the stored unit.
    double sensitivityUnitScale() const { return unitScale_; }
    bool filling() const { return filling_; }

    // Keeps the four value editors' signals blocked while it lives, so that
    // what the program writes into them is not taken for the user's edit.
    class EditorSignalBlock {
    public:
        explicit EditorSignalBlock(const NameplateWidgets& widgets);

    private:
        std::array<QSignalBlocker, 4> blockers_;
    };
    [[nodiscard]] EditorSignalBlock blockEditorSignals() const { return EditorSignalBlock(widgets_); }

    // Fills the form for the channel; a bridge draft equal to what the
    // channel has is dropped first.
    void fill(const ChannelDescriptor& channel);

    // The user changed a value: the selected channel's draft follows. False
    // when it did not count (the program was filling, or no channel is
    // selected).
    bool edited();
    // The user chose another sensitivity unit: the display changes, the
    // stored value does not.
    void sensitivityUnitChanged(int index);
    // Saves the selected channel's nameplate; a refused save keeps the
    // draft. False when there was nothing to do: no channel selected, or the
    // save button disabled. The caller rebuilds after a true.
    bool save();
    // Drops the selected channel's drafts and the serial-number draft.
    void discard();

    // The refresh: save and discard, the saved state and the editors'
    // enable states for the selected channel. Returns what it decided.
    NameplateControls refreshState(const ChannelDescriptor* selected, bool idle, bool calibrationBusy);

private:
    CalibrationAccess& calibration() const;
    // nameplate_editor.cpp
    void fillBridge(const ChannelDescriptor& channel);
    void fillLocal(const ChannelDescriptor& channel);
    void selectUnit(std::uint32_t unitCode);
    void setSensitivityEditorRange(InputKind kind, double stored);
    void updateSensitivityUnitChoices(const ChannelDescriptor& channel);
    // The sensitivity in the stored unit: the exact value the editor was
    // filled with while it still shows it, else the shown value scaled.
    double storedSensitivity() const;
    std::uint8_t chosenUnit(std::uint8_t none) const;

    Controller& controller_;
    NameplateWidgets widgets_;
    CalibrationAccess* calibration_ = nullptr;
    NameplateDrafts drafts_;
    double unitScale_ = 1.0;
    bool filling_ = false;
    // What the sensitivity editor was last given: the value shown (as the
    // editor rounded it) and the stored value it stands for.
    double shownSensitivity_ = 0.0;
    double exactSensitivity_ = 0.0;
};

} // namespace tovrin::desktop
