// The user's edits of the nameplate form, and saving or discarding them.
#include "desktop/panels/nameplate_editor.h"

#include "core/physical_quantities.h"
#include "core/units.h"
#include "desktop/controller/controller.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>

namespace tovrin::desktop {

// Compares the whole form with what the channel has, so typing the original values back removes
// the draft instead of leaving an unsaved change.
bool NameplateEditor::edited() {
    if (filling_) {
        return false;
    }
    const ChannelDescriptor* channel = controller_.selectedChannel();
    if (channel == nullptr) {
        return false;
    }
    const double sensitivity = storedSensitivity();
    const double range = widgets_.range->value();
    if (channel->input == InputKind::bridge) {
        const bool chosen = widgets_.unit->currentIndex() >= 0;
        const BridgeSettings draft{chosenUnit(kNoUnitCode), sensitivity, range, chosen};
        const BridgeSettings stored =
            channel->sensor.bridgeSettings.value_or(BridgeSettings{kNoUnitCode, 0.0, 0.0, false});
        if (sameBridgeSettings(draft, stored)) {
            drafts_.dropBridgeDraft(channel->id);
        } else if (chosen || stored.valid || sensitivity != 0.0 || range != 0.0) {
            drafts_.setBridgeDraft(channel->id, draft);
        } else {
            drafts_.dropBridgeDraft(channel->id);
        }
    } else if (!channel->calculated && !isTtlChannel(*channel)) {
        // The zero row is shown only for voltage inputs; for other kinds the hidden editor's
        // content must not get into the draft.
        const double zero = channel->input == InputKind::voltage ? widgets_.zero->value() : 0.0;
        const VoltageNameplate draft{sensitivity, zero, chosenUnit(0), range};
        // The fallback matches the blank nameplate in fillLocal(), so a channel without a
        // nameplate gets no draft while the form still shows those blanks.
        const VoltageNameplate stored =
            channel->sensor.voltageNameplate.value_or(VoltageNameplate{0.0, 0.0, channelUnitCode(*channel), 0.0});
        const NameplateDraftKey key = nameplateDraftKey(*channel);
        if (sameVoltageNameplate(draft, stored)) {
            drafts_.dropVoltageDraft(key);
        } else {
            drafts_.setVoltageDraft(key, draft);
        }
    }
    // A new unit or range also changes the range suffix, the sensitivity units on offer and the
    // per-unit text.
    updateSensitivityUnitChoices(*channel);
    return true;
}

// Returns true even when the write was refused or skipped; the surviving draft is what tells the
// two apart.
bool NameplateEditor::save() {
    const ChannelDescriptor* channel = controller_.selectedChannel();
    if (channel == nullptr || !widgets_.save->isEnabled()) {
        return false;
    }
    // The controller reloads its channels while it saves: only copies are
    // used from here on.
    const std::string id = channel->id;
    if (channel->input == InputKind::bridge) {
        // The draft may be missing when only the serial number was changed. The settings are then
        // written as the channel has them, since both go out in one call.
        const BridgeSettings* draft = drafts_.bridgeDraft(id);
        const BridgeSettings values = draft != nullptr ? *draft
                                                       : channel->sensor.bridgeSettings.value_or(
                                                             BridgeSettings{kUnitNewton, 0.0, 0.0, false});
        if (controller_.writeSensorSettings(values, calibration().serialDraftValue())) {
            drafts_.dropBridgeDraft(id);
            calibration().discardSerialDraft();
        }
        return true;
    }
    const NameplateDraftKey key = nameplateDraftKey(*channel);
    const VoltageNameplate* draft = drafts_.voltageDraft(key);
    // Saving is skipped while the calibration is busy, and the draft stays for a later attempt.
    if (draft != nullptr && !calibration().isBusy() && controller_.saveSensorNameplate(VoltageNameplate(*draft))) {
        drafts_.dropVoltageDraft(key);
    }
    return true;
}

// Both kinds of draft are dropped whatever the channel's input, and the serial-number draft goes
// even with no channel selected. The widgets are not rewritten here, so the form has to be filled
// again to show the channel's values.
void NameplateEditor::discard() {
    if (const ChannelDescriptor* channel = controller_.selectedChannel()) {
        drafts_.dropBridgeDraft(channel->id);
        drafts_.dropVoltageDraft(nameplateDraftKey(*channel));
    }
    calibration().discardSerialDraft();
}

} // namespace tovrin::desktop
