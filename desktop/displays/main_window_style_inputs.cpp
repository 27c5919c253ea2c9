/*
 * Styles the fields in which a user types or picks values, together with their arrows, popup lists
 * and check marks. The function returns a constant theme template that mainWindowStyleSheet
 * resolves and appends after the buttons and before the views. Shared rules for the field kinds
 * come first, then parts such as drop-down and up-button, then changes for fields in particular
 * places: the scenario box, duration editors and tables. The sizes depend on each other, so
 * paddings, button widths and button heights have to change together.
 */
#include "desktop/displays/main_window_style_rules.h"

namespace tovrin::desktop {

// A spin box is at least 20 + 7 + 7 = 34px high inside its 1px border and 36px with it; its two
// buttons, placed from the border edge, are 18px each and fill that height. The right padding of
// 34px leaves 6px between the text and a 28px button. The scenario box has a 30px button in the
// same 34px, and a duration editor a 22px button in 26px, so both leave 4px. A plain QLineEdit has
// no button and keeps the first rule's 10px on each side.
QStringView mainWindowInputRules() {
    // entryRefused ranks level with :focus and stands after it, so a marked field keeps its error
    // border while it has focus. The QLineEdit inside a spin, date or combo box loses its frame
    // and fill, as otherwise a second box would show inside the first. The :off state of a spin
    // box arrow means the value has reached its limit in that direction, hence the disabled image.
    // A checked, disabled indicator matches both plain rules, and the later :disabled would give
    // it the fill of an empty box; the last rule puts a dimmed accent there instead.
    return uR"qss(
QComboBox, QLineEdit, QSpinBox, QDoubleSpinBox, QDateTimeEdit {
    background: $input; color: $text; border: 1px solid $(#e5ebf3|#2c313c); border-radius: 4px;
    min-height: 20px; padding: 7px 10px;
    selection-background-color: $accentTint; selection-color: $($text|$accentText); }
QComboBox, QSpinBox, QDoubleSpinBox, QDateTimeEdit { padding: 7px 34px 7px 10px; }
QComboBox { min-width: 90px; }
QComboBox:focus, QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QDateTimeEdit:focus {
    border-color: $accent; }
QSpinBox[entryRefused="true"], QDoubleSpinBox[entryRefused="true"] { border-color: $errorText; }
QComboBox:disabled, QLineEdit:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled, QDateTimeEdit:disabled {
    color: $disabledText; background: $disabledFill; $(|border-color: #232730;) }
QSpinBox QLineEdit, QDoubleSpinBox QLineEdit, QDateTimeEdit QLineEdit, QComboBox QLineEdit {
    border: none; background: transparent; padding: 0px; margin: 0px; }
QComboBox::drop-down, QDateTimeEdit::drop-down {
    subcontrol-origin: border; subcontrol-position: top right; width: 28px;
    border: 1px solid $dropDownBorder; background: $dropDown;
    border-top-right-radius: 4px; border-bottom-right-radius: 4px; }
QComboBox::drop-down:hover, QDateTimeEdit::drop-down:hover { background: $accentTint; $(|border-color: $accent;) }
QComboBox::down-arrow, QDateTimeEdit::down-arrow { width: 10px; height: 6px; image: url($arrowDown); }
QComboBox::down-arrow:disabled, QDateTimeEdit::down-arrow:disabled { image: url($arrowDownDisabled); }
QSpinBox::up-button, QDoubleSpinBox::up-button {
    subcontrol-origin: border; subcontrol-position: top right; width: 28px; height: 18px;
    border: none; border-left: 1px solid $controlBorder; border-bottom: 1px solid $controlBorder;
    background: $spinButton; }
QSpinBox::down-button, QDoubleSpinBox::down-button {
    subcontrol-origin: border; subcontrol-position: bottom right; width: 28px; height: 18px;
    border: none; border-left: 1px solid $controlBorder; background: $spinButton; }
QSpinBox::up-button:hover, QDoubleSpinBox::up-button:hover,
QSpinBox::down-button:hover, QDoubleSpinBox::down-button:hover { background: $accentTint; }
QSpinBox::up-arrow, QDoubleSpinBox::up-arrow { width: 10px; height: 6px; image: url($arrowUp); }
QSpinBox::down-arrow, QDoubleSpinBox::down-arrow { width: 10px; height: 6px; image: url($arrowDown); }
QSpinBox::up-arrow:disabled, QSpinBox::up-arrow:off, QDoubleSpinBox::up-arrow:disabled,
QDoubleSpinBox::up-arrow:off { image: url($arrowUpDisabled); }
QSpinBox::down-arrow:disabled, QSpinBox::down-arrow:off, QDoubleSpinBox::down-arrow:disabled,
QDoubleSpinBox::down-arrow:off { image: url($arrowDownDisabled); }
QComboBox#scenarioSelect {
    border-radius: 8px; min-height: 34px; min-width: 60px; padding: 0px 34px 0px 12px; font-size: 13px;
    background: $(#ffffff|#191d24); border: 1px solid $(#dce4f0|#2f3644); }
QComboBox#scenarioSelect:hover { border-color: $(#b8c8e0|#4b5563); }
QComboBox#scenarioSelect:focus { border-color: $accent; }
QComboBox#scenarioSelect::drop-down {
    subcontrol-origin: border; subcontrol-position: top right; width: 30px;
    border: none; border-left: 1px solid $(#e3eaf4|$border); background: $(#f3f6fb|$control);
    border-top-right-radius: 7px; border-bottom-right-radius: 7px; }
QComboBox#scenarioSelect::drop-down:hover { background: $accentTint; }
QComboBox#scenarioSelect:disabled {
    color: $muted; background: $(#f6f8fb|$bar); border-color: $(#e5ebf3|#232730); }
QComboBox QAbstractItemView {
    background: $surface; border: 1px solid $border; padding: 4px; outline: 0px;
    selection-background-color: $accentTint; selection-color: $accentText; }
QComboBox QAbstractItemView::item { min-height: 28px; padding: 4px 10px; }
QWidget[durationEdit="true"] QSpinBox, QWidget[durationEdit="true"] QDoubleSpinBox {
    padding: 0px 26px 0px 8px; min-height: 0px; }
QWidget[durationEdit="true"] QSpinBox::up-button, QWidget[durationEdit="true"] QSpinBox::down-button,
QWidget[durationEdit="true"] QDoubleSpinBox::up-button, QWidget[durationEdit="true"] QDoubleSpinBox::down-button {
    width: 22px; }
QTableWidget QComboBox, QTableWidget QSpinBox, QTableWidget QDoubleSpinBox { margin: 4px 6px; }
QTableWidget#acquisitionTaskChannels QDoubleSpinBox { margin: 0px; }
QTableView#configTable QComboBox { padding: 3px 3px 3px 7px; min-width: 0px; min-height: 18px; }
QTableView#configTable QComboBox::drop-down { width: 22px; }
QTableView#configTable QPushButton { padding: 3px 6px; min-height: 18px; }
QCheckBox { spacing: 8px; color: $text; }
QCheckBox:disabled { color: $disabledText; }
QCheckBox#selectAllExportChannels, QCheckBox#selectAllAcquisitionTaskChannels { spacing: 0px; }
QCheckBox[tableCheck="true"] { spacing: 0px; padding: 0px; margin: 0px; }
QCheckBox::indicator, QAbstractItemView::indicator {
    width: 14px; height: 14px; border-radius: 3px; border: 1px solid $(#b9c5d5|#4b5563); background: $input; }
QCheckBox::indicator:hover, QAbstractItemView::indicator:hover { border-color: $accent; }
QCheckBox::indicator:checked, QAbstractItemView::indicator:checked {
    background: $accent; border-color: $accent; image: url($check); }
QCheckBox::indicator:indeterminate, QAbstractItemView::indicator:indeterminate {
    background: $accent; border-color: $accent; image: url($checkMixed); }
QCheckBox::indicator:disabled, QAbstractItemView::indicator:disabled {
    background: $(#f2f5f8|#181b21); border-color: $(#d5dce6|$border); }
QCheckBox::indicator:checked:disabled, QAbstractItemView::indicator:checked:disabled,
QCheckBox::indicator:indeterminate:disabled, QAbstractItemView::indicator:indeterminate:disabled {
    background: $(#9fb6f3|#785316); }
)qss";
}

} // namespace tovrin::desktop
