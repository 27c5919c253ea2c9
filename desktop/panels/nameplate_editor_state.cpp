// The nameplate form on every refresh: whether anything is unsaved, whether
// it can be saved or discarded, and whether the values can be edited.
#include "desktop/panels/nameplate_editor.h"

#include "core/translation.h"
#include "desktop/panels/acquisition_task_panel_updates.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

namespace tovrin::desktop {

// Gathers the facts, lets nameplateControls() decide, then applies the result; the enable rules
// themselves are not here. With no channel selected, the channel facts keep their defaults.
NameplateControls NameplateEditor::refreshState(const ChannelDescriptor* selected, bool idle, bool calibrationBusy) {
    NameplateFacts facts;
    facts.channelSelected = selected != nullptr;
    facts.idle = idle;
    facts.calibrationBusy = calibrationBusy;
    if (selected != nullptr) {
        facts.calculated = selected->calculated;
        facts.localNameplate = keepsLocalNameplate(*selected);
        // A local nameplate has its draft under the nameplate key and involves no serial number;
        // otherwise the draft is found by channel id, and a serial-number draft counts as well.
        if (facts.localNameplate) {
            facts.draft = drafts_.voltageDraft(nameplateDraftKey(*selected)) != nullptr;
        } else {
            facts.draft = drafts_.bridgeDraft(selected->id) != nullptr;
            facts.serialDraft = calibration().hasSerialDraft();
            // No serial draft counts as parsing, so an untouched serial number raises no
            // objection; a draft without a readable value does.
            facts.serialParses = !facts.serialDraft || calibration().serialDraftValue().has_value();
        }
    }
    // These are read from the widgets, not from the draft, so the form must already be filled for
    // the selected channel.
    facts.unitChosen = widgets_.unit->currentIndex() >= 0;
    facts.sensitivity = widgets_.sensitivity->value();
    facts.range = widgets_.range->value();
    facts.sensitivityUnitChoices = widgets_.sensitivityUnit->count();
    const NameplateControls controls = nameplateControls(facts);

    setEnabledIfChanged(widgets_.save, controls.saveEnabled);
    setToolTipIfChanged(widgets_.save, controls.serialOk ? QString() : desktop::tr("传感器 SN 最大为 4294967295。"));
    setEnabledIfChanged(widgets_.discard, controls.discardEnabled);
    setTextIfChanged(widgets_.status, controls.unsaved ? desktop::tr("待保存") : desktop::tr("已保存"));
    calibration().setNameplateDraftPending(controls.draftPending);
    for (QWidget* editor : {static_cast<QWidget*>(widgets_.zero), static_cast<QWidget*>(widgets_.unit),
                            static_cast<QWidget*>(widgets_.sensitivity), static_cast<QWidget*>(widgets_.range)}) {
        setEnabledIfChanged(editor, controls.editorsEnabled);
    }
    // Kept apart from the four value editors because changing this unit alters only the display,
    // so it follows its own rule.
    setEnabledIfChanged(widgets_.sensitivityUnit, controls.sensitivityUnitEnabled);
    return controls;
}

} // namespace tovrin::desktop
