/*
 * Provides the first block of the main window's style sheet, the base on which the other blocks
 * build. The function hands out one constant template, whose theme tokens resolveStyleTokens fills
 * in before mainWindowStyleSheet appends the remaining blocks. Broad rules, such as the one for
 * QMainWindow and QDialog, set background, text colour and a 13px font; narrower ones, keyed by
 * object name, name prefix or property, change single points of them. As this block comes first,
 * an equally specific rule in a later block overrides it.
 */
#include "desktop/displays/main_window_style_rules.h"

namespace tovrin::desktop {

// Tabs are styled at three levels. QTabBar::tab keeps a transparent 2px bottom border, so the 2px
// accent line of a selected tab does not change its size. The direct-child form QMainWindow >
// QTabBar reaches the tab bars Qt makes for docks stacked on each other, and not bars deeper in
// the window. workspaceTabs sets its text colour through an id, which outranks the general
// :selected and :hover colours, so the accent text is repeated for it; background and underline
// still come from the general rules.
QStringView mainWindowChromeRules() {
    // The scroll bar handle's 3px border has the colour of the track (#edf0f4 light, #171a20
    // dark), so it reads as a gap round a thinner handle; a new track colour has to go into both
    // bars, the handle border and the corner. The slider handle reaches out of its 4px groove
    // through the margin of -5px above and below: 4 + 5 + 5 = 14px high. Group boxes keep a 10px
    // top margin because their title sits there; boxes whose names start with plotFrame_ give it
    // up. The progress chunk's 3px radius is the bar's 4px less its 1px border.
    return uR"qss(
QMainWindow, QWidget#centralRoot, QDialog, QMessageBox {
    background: $window; color: $text; font-size: 13px; }
QDialog#languageSettingsDialog, QWidget#channelInputSettings, QWidget#channelStatusContent {
    background: $window; }
QDialog#deviceConnectionErrorDialog { background: $(#ffffff|#15181e); }
QLabel { color: $text; background: transparent; }
QLabel#deviceConnectionErrorTitle { font-size: 15px; font-weight: 600; color: $text; }
QLabel#deviceConnectionErrorDetail { font-size: 13px; color: $(#475569|#cbd5e1); }
QLabel#muted { font-size: 12px; color: $muted; }
QLabel#replayTimestamp { font-size: 13px; color: $secondary; }
QLabel[triggerHint="normal"], QLabel[triggerHint="error"] { font-size: 12px; }
QLabel[triggerHint="normal"] { color: $(#5f6b7a|#9ca3af); }
QLabel[triggerHint="error"] { color: $errorText; }
QLabel#sectionTitle { font-size: 15px; font-weight: 600; border: none; padding: 4px 0px; }
QLabel#statusChannelHeading, QLabel#taskChannelHeading {
    font-size: 14px; font-weight: 500; color: $secondary; background: transparent; }
QDialog QLabel#dialogHint {
    font-size: 12px; padding: 12px; border-radius: 4px;
    background: $(#f4f7ff|$surface); color: $(#687381|$secondary); border: 1px solid $(#dfe7f8|$border); }
QDialog#numericEditor QLabel#dialogHint {
    background: transparent; border: none; padding: 0px 0px 4px 0px; color: $secondary; }
QFrame#brandDivider { background: $(#d4d9e0|$border); border: none; }
QFrame#controlsDivider { background: $(#dfe6f0|$border); border: none; }
QFrame#taskTriggerDivider, QFrame#taskEndTriggerDivider {
    background: $(#e5ebf3|$border); border: none; min-height: 1px; max-height: 1px; }
QToolBar#brandToolbar, QWidget#brandHeader { background: $bar; padding: 0px; spacing: 0px; }
QToolBar#brandToolbar { border: none; border-bottom: 1px solid $border; }
QToolTip {
    background: $surface; color: $text; border: 1px solid $(#c5cdd8|#4b5563); padding: 4px 6px; font-size: 12px; }
QMenu {
    background: $surface; color: $text; border: 1px solid $(#e1e8f2|$border); border-radius: 10px;
    padding: 8px 6px; font-size: 15px; }
QMenu::item { padding: 9px 28px; border-radius: 6px; }
QMenu::item:selected { background: $accentTint; color: $accentText; }
QMenu::item:disabled { color: $disabledText; }
QMenu::separator { height: 1px; margin: 6px 4px; background: $border; }
QMenu::indicator {
    width: 12px; height: 12px; border-radius: 2px; background: $input; border: 1px solid $(#c5cdd8|#4b5563); }
QMenu::indicator:checked { background: $accent; image: url($check); }
QTabBar::tab {
    padding: 10px 20px; border: none; border-bottom: 2px solid transparent;
    background: $(#ffffff|$bar); color: $(#69778e|$secondary); }
QTabBar::tab:hover { background: $(#f4f7ff|#22262f); color: $accentText; }
QTabBar::tab:selected { background: $accentTint; color: $accentText; border-bottom: 2px solid $accent; }
QMainWindow > QTabBar::tab {
    font-size: 13px; font-weight: 500; padding: 8px 16px; border: none; border-bottom: 2px solid transparent;
    background: $(#f3f5f8|$bar); color: $($text|$secondary); }
QMainWindow > QTabBar::tab:selected {
    background: $accentTint; color: $accentText; border-bottom: 2px solid $accent; }
QTabBar#workspaceTabs::tab { font-size: 14px; font-weight: 500; padding: 12px 8px; color: $secondary; }
QTabBar#workspaceTabs::tab:selected, QTabBar#workspaceTabs::tab:hover { color: $accentText; }
QTabWidget::pane { background: $surface; border: 1px solid $border; border-radius: 4px; }
QMainWindow::separator { width: 6px; height: 6px; }
QDockWidget { font-size: 12px; }
QDockWidget::title { background: $surface; color: $text; border-left: 3px solid $accent; padding: 12px; }
QGroupBox {
    background: $surface; border: 1px solid $border; border-radius: 12px; margin-top: 10px; padding-top: 10px; }
QGroupBox::title { subcontrol-origin: margin; left: 12px; padding: 0px 6px; color: $text; }
QGroupBox[objectName^="numericCard_"] { margin-top: 0px; padding-top: 0px; border: 1px solid $border; }
QGroupBox[objectName^="plotFrame_"] { margin-top: 0px; padding-top: 0px; }
QScrollArea#numericScrollArea, QScrollArea#replayNumericScrollArea, QScrollArea#plotScrollArea,
QScrollArea#calibrationScrollArea { background: transparent; border: none; }
QStatusBar { background: $bar; color: $muted; border-top: 1px solid $border; }
QStatusBar::item { border: none; }
QScrollBar:vertical {
    width: 14px; background: $(#edf0f4|#171a20); border: none; border-left: 1px solid $(#d6dde6|#232730); }
QScrollBar:horizontal {
    height: 14px; background: $(#edf0f4|#171a20); border: none; border-top: 1px solid $(#d6dde6|#232730); }
QScrollBar::handle {
    background: $(#929eaf|#3e4656); border-radius: 6px; border: 3px solid $(#edf0f4|#171a20); }
QScrollBar::handle:vertical { min-height: 36px; }
QScrollBar::handle:horizontal { min-width: 36px; }
QScrollBar::handle:hover { background: $accent; }
QScrollBar::handle:pressed { background: $strongAccent; }
QScrollBar::handle:disabled { background: $(#cbd2dc|#282d38); }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: transparent; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QAbstractScrollArea::corner { background: $(#edf0f4|#171a20); border: none; }
QSlider::groove:horizontal { height: 4px; background: $border; border: none; }
QSlider::handle:horizontal { width: 12px; margin: -5px 0px; background: $accent; border-radius: 6px; }
QWidget#replayLoadBar {
    border-radius: 8px; background: $(#f4f7fc|#1d2129); border: 1px solid $(#d7e3f7|#2e3440); }
QLabel#replayLoadLabel { font-size: 12px; font-weight: 500; color: $accentText; }
QProgressBar#replayLoadProgress {
    border-radius: 4px; background: $(#e3ebf6|#12151a); border: 1px solid $(#cfdced|$border); }
QProgressBar#replayLoadProgress::chunk { background: $accent; border-radius: 3px; }
)qss";
}

} // namespace tovrin::desktop
