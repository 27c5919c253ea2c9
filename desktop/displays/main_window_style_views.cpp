/*
 * Styles tables with their headers, the device tree and sidebar, and the labels of the inspector,
 * as the last block of the main window's sheet. Because it comes last, its rules win ties with the
 * blocks before it. QTableView rules also reach QTableWidget, which derives from it, so they form
 * the base for both, and tables with an object name replace only what differs. The template must
 * be resolved for a theme before Qt can read it.
 */
#include "desktop/displays/main_window_style_rules.h"

namespace tovrin::desktop {

// Inside numericEditorTable the field buttons are placed from the padding edge, within the 1px
// border, where 34px of the 36px height remain; hence 17px for each spin button where the input
// rules use 18px. The shared rule there says border: none, so the line between the up and down
// buttons is added again for the up button. It also sets the background through an id, which beats
// the general :hover fill, so the hover rule is repeated.
QStringView mainWindowViewRules() {
    // The sidebar is dark in the light theme too: its light halves pair fills such as #1c304d with
    // white or pale blue text. The device tree's scroll bar is 8px wide instead of 14px; less a
    // 2px border in the sidebar colour on each side, a 4px handle shows. A tree item both hovered
    // and selected takes the selected colours, as that rule stands later.
    return uR"qss(
QTableView {
    background: $surface; border: 1px solid $border; gridline-color: $(#e5ebf3|#232730);
    selection-background-color: $(#eaf0ff|#2e2618); selection-color: $($text|#f3f4f6); }
QHeaderView::section {
    background: $(#f2f4f7|#1e222a); color: $($text|$secondary); font-size: 14px; font-weight: 600;
    border: none; border-bottom: 1px solid $border; padding: 9px; }
QHeaderView { background: $surface; border: none; }
QTableCornerButton::section { background: $(#f2f4f7|#1e222a); border: none; border-bottom: 1px solid $border; }
QTableView::item { border: none; border-bottom: 1px solid $rowLine; padding: 6px; }
QTableView#configTable QHeaderView::section { padding: 5px 8px; }
QTableView#configTable::item { padding: 4px 7px; }
QTableView#valuesTable {
    border: none; background: $surface; border-bottom-left-radius: 12px; border-bottom-right-radius: 12px;
    selection-background-color: $(#f5f8ff|#2e2618); }
QTableView#valuesTable::item { padding: 6px 9px; }
QTableView#valuesTable QHeaderView::section, QTableWidget#acquisitionTaskChannels QHeaderView::section {
    background: $surface; color: $secondary; font-size: 14px; font-weight: 500;
    border: none; border-bottom: 1px solid $border; padding: 9px; }
QTableWidget#numericEditorTable {
    border: 1px solid $(#e1e8f1|$border); selection-background-color: $(#f0f5ff|#2e2618); }
QTableWidget#numericEditorTable QHeaderView::section { background: $(#f8fafd|#1e222a); color: $secondary; }
QTableWidget#numericEditorTable QHeaderView::section:horizontal { font-size: 13px; padding: 9px 16px; }
QTableWidget#numericEditorTable QHeaderView::section:vertical { font-size: 12px; padding: 6px; }
QTableWidget#numericEditorTable QHeaderView::section:vertical:checked {
    background: $accentTint; color: $accentText; }
QTableWidget#numericEditorTable QTableCornerButton::section {
    background: $(#f8fafd|#1e222a); border: none; border-bottom: 1px solid $border; }
QTableWidget#numericEditorTable QComboBox::drop-down, QTableWidget#numericEditorTable QSpinBox::up-button,
QTableWidget#numericEditorTable QSpinBox::down-button, QTableWidget#numericEditorTable QDoubleSpinBox::up-button,
QTableWidget#numericEditorTable QDoubleSpinBox::down-button {
    subcontrol-origin: padding; background: $(#f4f7fb|$control); border: none; border-left: 1px solid $controlBorder; }
QTableWidget#numericEditorTable QSpinBox::up-button, QTableWidget#numericEditorTable QSpinBox::down-button,
QTableWidget#numericEditorTable QDoubleSpinBox::up-button,
QTableWidget#numericEditorTable QDoubleSpinBox::down-button { height: 17px; }
QTableWidget#numericEditorTable QSpinBox::up-button, QTableWidget#numericEditorTable QDoubleSpinBox::up-button {
    border-bottom: 1px solid $controlBorder; }
QTableWidget#numericEditorTable QComboBox::drop-down:hover, QTableWidget#numericEditorTable QSpinBox::up-button:hover,
QTableWidget#numericEditorTable QSpinBox::down-button:hover,
QTableWidget#numericEditorTable QDoubleSpinBox::up-button:hover,
QTableWidget#numericEditorTable QDoubleSpinBox::down-button:hover { background: $accentTint; }
QTreeWidget { background: $sidebar; color: $sidebarText; border: none; padding: 12px 8px; outline: 0px; }
QTreeWidget::item { padding: 10px 4px; }
QTreeWidget::item:hover { background: $(#203652|#20242c); }
QTreeWidget::item:selected { background: $(#223a60|#2a251b); color: $(#ffffff|#fbbf24); }
QTreeWidget#deviceTree QScrollBar:vertical {
    width: 8px; background: $sidebar; border: none; margin: 0px; }
QTreeWidget#deviceTree QScrollBar::handle:vertical {
    background: $(#425776|#3a414f); border: 2px solid $sidebar; border-radius: 4px; min-height: 30px; }
QWidget#deviceSidebar { background: $sidebar; }
QLabel#sidebarSampleGroup {
    font-size: 12px; border: none; border-top: 1px solid $(#30415d|$border); padding: 18px 12px;
    color: $(#a8b6cc|$muted); }
QLabel#sidebarChannelHeading {
    font-size: 20px; font-weight: 600; padding: 8px 16px 0px 16px; color: $(#ffffff|$text); }
QWidget#sidebarStatusCard { border-radius: 8px; background: $(#1c304d|#1e222a); $(|border: 1px solid $border;) }
QLabel#sidebarDeviceInfo, QLabel#statusPageNumber {
    font-size: 11px; background: transparent; color: $(#b6c7df|$secondary); }
QWidget#propertiesPanel { background: $surface; border-radius: 12px; }
QLabel#inspectorCaption { font-size: 12px; color: $muted; }
QLabel[inspectorValue="true"] { font-size: 14px; color: $text; }
QWidget#inspectorRow { border: none; border-bottom: 1px solid $(#e5ebf3|#232730); }
)qss";
}

} // namespace tovrin::desktop
