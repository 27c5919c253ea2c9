/*
 * Supplies the part of the main window's style sheet that draws push buttons, tool buttons and one
 * named frame, as a single constant template. The text is not yet valid Qt style syntax:
 * mainWindowStyleSheet passes it through resolveStyleTokens for one theme and places it between
 * the chrome and the input rules. The general QPushButton look comes first, then variants picked
 * by object name or by dynamic property, and last a rule that settles how those variants look when
 * disabled. A widget must carry exactly these names and properties to be matched.
 */
#include "desktop/displays/main_window_style_rules.h"

namespace tovrin::desktop {

// The view points at a string literal, so it stays valid for the whole run and costs no copy.
// Order inside the text matters, because Qt ranks a selector by its ids, then its attributes and
// states, then its types, and lets the later rule win a tie. A running, checked task tab shows
// this: [taskTab]:checked and [taskTab][taskRunning] both count two, so the later, running rule
// sets the green border and text, while the bold font of the checked rule stays. The rule with
// both properties and :checked counts three and changes the background alone.
QStringView mainWindowButtonRules() {
    // $name stands for a theme token and $(a|b) for a pair, light value first and dark second. A
    // half may be empty, hold a token or hold whole declarations: $(|font-weight: 600;) makes
    // default dialog buttons bold in the dark theme only. The :disabled rules of recordAction,
    // primaryAction and connectVmt620 tie with their :hover rules and win by standing after them,
    // so keep that order. Qt may not restyle a widget when a property such as taskRunning changes
    // after the sheet is set, so the code that changes it has to have the widget polished again.
    return uR"qss(
QPushButton {
    border-radius: 4px; padding: 7px 12px; background: $control; color: $text;
    border: 1px solid $(#e5ebf3|#333946); }
QPushButton:hover { background: $(#eaf0ff|#2c313c); border-color: $(#e8b8c2|$accent); color: $($text|$accentText); }
QPushButton:pressed, QPushButton:checked {
    background: $(#dce7ff|$accentTint); border-color: $accent; color: $($text|$accentText); }
QPushButton:disabled { color: $disabledText; background: $disabledButtonFill; border-color: $(#e5ebf3|#232730); }
QPushButton[objectName^="channelLowPass_"] { padding: 5px 8px; min-height: 20px; }
QPushButton#exportCsv { padding: 4px 8px; }
QPushButton#addAcquisitionTask, QPushButton#removeAcquisitionTask { padding: 5px 10px; font-size: 12px; }
QPushButton#replayLoadCancel { padding: 3px 10px; min-height: 22px; font-size: 12px; }
QPushButton#settingsButton {
    border-radius: 9px; padding: 0px 15px; min-height: 34px; font-size: 14px; font-weight: 500;
    background: $(#f2f5fa|$control); color: $(#344b6b|#e5e7eb); border: 1px solid $(#e4ebf5|#333946); }
QPushButton#settingsButton::menu-indicator { image: none; width: 0px; height: 0px; }
QPushButton#settingsButton:hover {
    background: $accentTint; color: $accentText; border: 1px solid $(#c6d7fb|$accent); }
QPushButton#settingsButton:pressed, QPushButton#settingsButton:open {
    background: $(#e0eaff|#423014); color: $accentText; border: 1px solid $accent; }
QPushButton#themeToggleButton { background: transparent; border: none; padding: 0px; }
QFrame#acquisitionScenario {
    border-radius: 12px; background: $(#f4f7fc|#12151a); border: 1px solid $(#e3ebf6|#2a303b); }
QPushButton#connectVmt620 {
    border-radius: 8px; padding: 0px 16px; min-height: 34px; min-width: 48px; font-size: 13px; font-weight: 500;
    background: $($accentTint|#242934); color: $($accentText|$text); border: 1px solid $(#d5e2fb|#3a4252); }
QPushButton#connectVmt620:hover {
    background: $($accent|$accentTint); color: $(#ffffff|$accentText); border: 1px solid $accent; }
QPushButton#connectVmt620:pressed {
    background: $($strongAccent|#423014); color: $(#ffffff|$accentText); border: 1px solid $($strongAccent|$accent); }
QPushButton#connectVmt620:disabled {
    color: $disabledText; background: $(#f6f8fb|$bar); border: 1px solid $(#e5ebf3|#232730); }
QToolButton#layoutLock {
    border-radius: 9px; border: 1px solid $(#e4ebf5|#333946); background: $(#f2f5fa|$control); }
QToolButton#layoutLock:hover { background: $(#eaf0ff|#2c313c); border-color: $(#c6d7fb|$accent); }
QToolButton#layoutLock:checked { background: $(#fcecef|#3a181e); border-color: $(#efb8c0|#f87171); }
QPushButton#primaryAction {
    background: $accentTint; color: $accentText; border: 1px solid $(#eaf0ff|$accent); }
QPushButton#primaryAction:hover { background: $(#424752|#f59e0b); color: $(#ffffff|#111317); }
QPushButton#recordAction { background: $($accent|#eb0d33); color: #ffffff; border: 1px solid $($accent|#eb0d33); }
QPushButton#recordAction:hover { background: $(#244dc0|#e11d48); border-color: $(#244dc0|#e11d48); }
QPushButton#recordAction:disabled, QPushButton#primaryAction:disabled {
    background: $(#edf0f3|#1c2028); color: $(#9da5af|#5c6473); border: 1px solid $(#e5ebf3|#262b35); }
QPushButton#freezeDisplay { font-weight: 500; }
QPushButton#freezeDisplay:checked {
    border: 1px solid $(#38bdf8|#0ea5e9); background: $(#e0f2fe|#0f2d38); color: $(#0369a1|#38bdf8); }
QPushButton#freezeDisplay:checked:hover {
    background: $(#bae6fd|#163d4d); color: $(#075985|#7dd3fc); border-color: $(#0284c7|#38bdf8); }
QPushButton#excitationPreheat { font-weight: 500; }
QPushButton#excitationPreheat:checked {
    font-weight: 600; border: 1px solid #f59e0b; background: $(#fef3c7|#36280d); color: $(#b45309|#fbbf24); }
QPushButton#excitationPreheat:checked:hover {
    background: $(#fde68a|#473512); color: $(#92400e|#fde68a); border-color: $(#d97706|#fbbf24); }
QDialog QPushButton:default {
    background: $accent; color: $(#ffffff|#111317); border: 1px solid $accent; $(|font-weight: 600;) }
QDialog QPushButton:default:hover { background: $strongAccent; border-color: $strongAccent; }
QPushButton[taskTab="true"] {
    border-radius: 6px; padding: 5px 12px; font-size: 13px;
    background: $(#f8fafd|#191d24); color: $(#52627b|$secondary); border: 1px solid $(#d7e0eb|$border); }
QPushButton[taskTab="true"]:hover { border-color: $(#93b4f5|#4b5563); color: $text; }
QPushButton[taskTab="true"]:checked {
    background: $accentTint; border-color: $accent; font-weight: 600; color: $(#1255c1|#fbbf24); }
QPushButton[taskTab="true"][taskRunning="true"] { border-color: $(#16a34a|#22c55e); color: $(#15803d|#4ade80); }
QPushButton[taskTab="true"][taskRunning="true"]:checked { background: $(#e6f7ee|#133122); }
QPushButton#editInspectorChannel {
    background: $accentTint; color: $accentText; border: $(none|1px solid #59411a); }
QPushButton#editInspectorChannel:hover { $(|background: #473415; border-color: $accent;) }
QToolButton[deviceStatusArrow="true"] {
    background: transparent; color: $sidebarText; border: none; border-radius: 4px; font-size: 17px; }
QToolButton[deviceStatusArrow="true"]:hover, QToolButton[deviceStatusArrow="true"]:focus {
    background: $(#294a65|#2c313c); }
QToolButton[deviceStatusArrow="true"]:pressed { background: $(#3a6081|#332611); }
QToolButton[deviceStatusArrow="true"]:disabled { color: $(#4f6383|#4b5563); }
/* A rule above that names a button outranks the general disabled look: each
   one that colours its button is given that look back here. */
QPushButton#settingsButton:disabled, QPushButton#freezeDisplay:checked:disabled,
QPushButton#excitationPreheat:checked:disabled, QDialog QPushButton:default:disabled,
QPushButton[taskTab="true"]:disabled, QPushButton[taskTab="true"]:checked:disabled,
QPushButton[taskTab="true"][taskRunning="true"]:disabled,
QPushButton[taskTab="true"][taskRunning="true"]:checked:disabled, QPushButton#editInspectorChannel:disabled {
    color: $disabledText; background: $disabledButtonFill; border: 1px solid $(#e5ebf3|#232730); }
)qss";
}

} // namespace tovrin::desktop
