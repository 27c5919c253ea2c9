/*
 * Fills the nameplate form from a channel and handles its sensitivity unit. fill() sets the unit
 * scale first, then hands over to fillBridge() or fillLocal(), where an unsaved draft takes
 * precedence over the channel's own nameplate; both pass the sensitivity through
 * setSensitivityEditorRange(). That method remembers the shown number and the stored value behind
 * it, so storedSensitivity() can give back the unrounded value. updateSensitivityUnitChoices()
 * comes last, since it reads the unit, range and sensitivity already in the widgets.
 */
#include "desktop/panels/nameplate_editor.h"

#include "core/physical_quantities.h"
#include "core/units.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/acquisition_task_panel_updates.h"
#include "desktop/panels/combo_options_model.h"
#include "desktop/panels/sensitivity_units.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QListView>
#include <QStandardItemModel>

#include <utility>

namespace tovrin::desktop {

namespace {

// Simulated bridges are left out, so they keep the full unit list.
bool isRealBridge(const ChannelDescriptor& channel) {
    return channel.input == InputKind::bridge && !channel.simulated;
}

std::optional<MeasurementType> reportedType(const ChannelDescriptor& channel) {
    return channel.measurementType ? std::optional(channel.measurementType->current) : std::nullopt;
}

} // namespace

NameplateEditor::EditorSignalBlock::EditorSignalBlock(const NameplateWidgets& widgets)
    : blockers_{{QSignalBlocker(widgets.unit), QSignalBlocker(widgets.sensitivity), QSignalBlocker(widgets.range),
                 QSignalBlocker(widgets.zero)}} {}

NameplateEditor::NameplateEditor(Controller& controller, NameplateWidgets widgets)
    : controller_(controller), widgets_(widgets) {}

void NameplateEditor::setCalibration(CalibrationAccess* calibration) {
    calibration_ = calibration;
}

// With no calibration page set, callers reach one shared NoCalibration object and need no null
// check.
CalibrationAccess& NameplateEditor::calibration() const {
    static NoCalibration none;
    return calibration_ != nullptr ? *calibration_ : none;
}

void NameplateEditor::fill(const ChannelDescriptor& channel) {
    // The previous value is put back at the end, so a nested fill does not clear the flag while
    // the outer one is still writing.
    const bool wasFilling = std::exchange(filling_, true);
    const EditorSignalBlock blocked(widgets_);

    if (const BridgeSettings* draft = drafts_.bridgeDraft(channel.id);
        draft != nullptr && channel.sensor.bridgeSettings && sameBridgeSettings(*draft, *channel.sensor.bridgeSettings)) {
        drafts_.dropBridgeDraft(channel.id);
    }
    widgets_.form->setRowVisible(widgets_.perUnit, channel.input == InputKind::bridge && !channel.calculated);
    widgets_.form->setRowVisible(widgets_.zero, channel.input == InputKind::voltage && !channel.calculated);
    // Must be set before the values are filled in: setSensitivityEditorRange() divides the stored
    // sensitivity by this scale.
    unitScale_ = storedSensitivityUnitScale(channel);

    // A real instrument stores only the units a device knows: the others
    // leave the list, and the arrow keys, which pass over disabled items,
    // do not reach them either.
    auto* list = qobject_cast<QListView*>(widgets_.unit->view());
    auto* units = qobject_cast<QStandardItemModel*>(widgets_.unit->model());
    const bool deviceUnitsOnly = isRealBridge(channel);
    for (int row = 0; row < widgets_.unit->count(); ++row) {
        if (widgets_.unit->itemData(row).toUInt() <= kLastDeviceUnitCode) {
            continue;
        }
        if (list != nullptr) {
            list->setRowHidden(row, deviceUnitsOnly);
        }
        // Equality here means the item is in the wrong state: enabled while only device units are
        // allowed (true == true), or disabled while all are (false == false). Items already right
        // are not touched.
        if (QStandardItem* item = units != nullptr ? units->item(row) : nullptr;
            item != nullptr && item->isEnabled() == deviceUnitsOnly) {
            item->setEnabled(!deviceUnitsOnly);
        }
    }
    if (channel.input == InputKind::bridge) {
        fillBridge(channel);
    } else {
        fillLocal(channel);
    }
    updateSensitivityUnitChoices(channel);
    filling_ = wasFilling;
}

void NameplateEditor::fillBridge(const ChannelDescriptor& channel) {
    const BridgeSettings* draft = drafts_.bridgeDraft(channel.id);
    BridgeSettings values =
        draft != nullptr ? *draft : channel.sensor.bridgeSettings.value_or(BridgeSettings{kUnitNewton, 0.0, 0.0, false});
    if (draft == nullptr) {
        // The nameplate in effect stays as it is; otherwise the form offers
        // the unit the channel shows, with nothing filled in yet.
        const bool nameplateScaling =
            !channel.simulated && values.valid && channel.scale.valid && channel.scale.points.empty();
        const std::uint8_t shownUnit = channelUnitCode(channel);
        // Zeros in the shown unit replace the values when the units differ and either the settings
        // are not valid or the channel has a default quantity unit. The old sensitivity and range
        // belong to the other unit, so they are not carried over; the valid flag is.
        if (!nameplateScaling && (!values.valid || !defaultQuantityUnit(channel).empty()) &&
            values.unitCode != shownUnit) {
            values = BridgeSettings{shownUnit, 0.0, 0.0, values.valid};
        }
    }
    selectUnit(values.unitCode);
    setSensitivityEditorRange(channel.input, values.sensitivityMvPerV);
    widgets_.range->setValue(values.range);
}

void NameplateEditor::fillLocal(const ChannelDescriptor& channel) {
    const std::uint8_t shownUnit = channelUnitCode(channel);
    const VoltageNameplate blank{0.0, 0.0, shownUnit, 0.0};
    VoltageNameplate values = channel.sensor.voltageNameplate.value_or(blank);
    if (!defaultQuantityUnit(channel).empty() && values.unitCode != shownUnit) {
        values = blank;
    }
    // Applied last, so a draft is shown even if its unit differs from the one the channel shows.
    if (const VoltageNameplate* draft = drafts_.voltageDraft(nameplateDraftKey(channel))) {
        values = *draft;
    }
    selectUnit(values.unitCode);
    setSensitivityEditorRange(channel.input, values.sensitivity);
    widgets_.range->setValue(values.range);
    widgets_.zero->setValue(values.zeroVolts);
}

void NameplateEditor::selectUnit(std::uint32_t unitCode) {
    // findData() gives -1 for a code not in the list, which clears the selection; chosenUnit()
    // then returns its fallback.
    widgets_.unit->setCurrentIndex(widgets_.unit->findData(static_cast<int>(unitCode)));
}

std::uint8_t NameplateEditor::chosenUnit(std::uint8_t none) const {
    return widgets_.unit->currentIndex() < 0 ? none : static_cast<std::uint8_t>(widgets_.unit->currentData().toUInt());
}

void NameplateEditor::setSensitivityEditorRange(InputKind kind, double stored) {
    const SensitivityEditorRange range = sensitivityEditorRange(kind, unitScale_);
    QDoubleSpinBox* editor = widgets_.sensitivity;
    const QSignalBlocker blocker(editor);
    // Decimals and range go in before the value, because setValue() rounds and clamps to whatever
    // is in force at that moment.
    editor->setDecimals(range.decimals);
    editor->setRange(range.minimum, range.maximum);
    const double shown = stored / unitScale_;
    editor->setValue(shown);
    shownSensitivity_ = editor->value();
    // Only while the editor shows the stored value (to its decimals) does it
    // stand for that exact value; a value clamped to the range does not.
    const double rounded = QString::number(shown, 'f', range.decimals).toDouble();
    exactSensitivity_ = shownSensitivity_ == rounded ? stored : shownSensitivity_ * unitScale_;
}

double NameplateEditor::storedSensitivity() const {
    const double shown = widgets_.sensitivity->value();
    // Exact comparison works since both numbers were read back from the same editor. Without it,
    // an edit of the range alone would replace the stored sensitivity with its rounded display.
    return shown == shownSensitivity_ ? exactSensitivity_ : shown * unitScale_;
}

void NameplateEditor::updateSensitivityUnitChoices(const ChannelDescriptor& channel) {
    const InputKind kind = channel.input;
    const std::uint32_t unit = chosenUnit(kNoUnitCode);
    const QString symbol = nameplateUnitSymbol(kind, unit);
    const QString suffix = symbol.isEmpty() ? QString() : QLatin1Char(' ') + symbol;
    if (widgets_.range->suffix() != suffix) {
        widgets_.range->setSuffix(suffix);
    }
    {
        // Rebuilding the list moves the current index, which must not be signalled as a choice by
        // the user.
        const QSignalBlocker blocker(widgets_.sensitivityUnit);
        widgets_.sensitivityUnitOptions->setOptions(sensitivityUnitChoices(kind, reportedType(channel), unit));
        const int chosen = widgets_.sensitivityUnit->findData(unitScale_);
        widgets_.sensitivityUnit->setCurrentIndex(chosen < 0 ? 0 : chosen);
    }
    if (kind != InputKind::bridge) {
        return;
    }
    const double shown = widgets_.sensitivity->value();
    const double range = widgets_.range->value();
    QString perUnit = QStringLiteral("—");
    // A zero range would divide by zero, and a zero sensitivity means nothing is entered yet; both
    // leave the dash. A sensitivity of 2 over a range of 100 gives 0.02.
    if (range > 0.0 && shown != 0.0) {
        perUnit = QString::number(shown / range, 'g', 8);
        if (!symbol.isEmpty()) {
            perUnit += QStringLiteral(" (%1)/%2").arg(widgets_.sensitivityUnit->currentText(), symbol);
        }
    }
    setTextIfChanged(widgets_.perUnit, perUnit);
}

void NameplateEditor::sensitivityUnitChanged(int index) {
    const ChannelDescriptor* channel = controller_.selectedChannel();
    if (channel == nullptr || index < 0 || index >= widgets_.sensitivityUnit->count()) {
        return;
    }
    const double factor = widgets_.sensitivityUnit->itemData(index).toDouble();
    // Written as a negation so that NaN is refused along with zero and negatives; item data that
    // is no number reads as 0 and stops here too.
    if (!(factor > 0.0)) {
        return;
    }
    // Read before unitScale_ changes, as an edited value is converted with the old scale. Going
    // from scale 1 to 0.001, a shown 2.5 stays 2.5 stored and is then displayed as 2500.
    const double stored = storedSensitivity();
    unitScale_ = factor;
    storeSensitivityUnitScale(*channel, unitScale_);
    setSensitivityEditorRange(channel->input, stored);
    updateSensitivityUnitChoices(*channel);
}

} // namespace tovrin::desktop
