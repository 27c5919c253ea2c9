/*
 * Builds Qt style sheet strings for panels, cards, a date and time popup and buttons, in a light
 * or a dark variant. Most functions pass a template to resolveStyleTokens, in which $(a|b) gives
 * the light value first and the dark one second, and $name stands for a shared token. The panel
 * title bar instead picks one of four constant colour sets and fills numbered markers with arg().
 * The functions return text and apply nothing, so a theme change takes effect only once a caller
 * requests a sheet again and sets it. Rules find their widgets mostly by object name or dynamic
 * property, so renaming either in the widgets silently drops the styling.
 */
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/style_tokens.h"

#include "resources/ui_resource.h"

namespace tovrin::desktop {

namespace {

// The sets below are filled by position and every member is a const char*, so swapped or reordered
// entries still compile and simply show the wrong colour. Apart from label, each member is a
// single colour value.
struct TitleBarColours {
    const char* bar;
    const char* label; // with its font declarations
    const char* button;
    const char* buttonBorder;
    const char* hover;
    const char* hoverBorder;
    const char* closeHover;
    const char* closeHoverBorder;
};

// The sidebar sets give the label a colour only, leaving its font to whatever applies otherwise;
// the other two sets also fix 15px and weight 600.
constexpr TitleBarColours kSidebarLight{"#14223b", "color: #dce6f5;", "#1f3354", "#2b446d",
                                        "#2a4570", "#4c74b0", "#5b2330", "#9e3c4e"};
constexpr TitleBarColours kOtherLight{"#f2f5fa", "color: #17253d; font-size: 15px; font-weight: 600;",
                                      "#eef3f9", "#dde6f2", "#e4edff", "#b8cdf8", "#fcecef", "#efb8c0"};
constexpr TitleBarColours kSidebarDark{"#14171c", "color: #eceff4;", "#1e222b", "#2d3340",
                                       "#332611", "#f59e0b", "#3a181e", "#f87171"};
// Its last four colours equal those of kSidebarDark, so the dark hover and close effects match in
// both kinds of title bar as long as the two sets are changed together.
constexpr TitleBarColours kOtherDark{"#111317", "color: #f3f4f6; font-size: 15px; font-weight: 600;",
                                     "#21252e", "#303644", "#332611", "#f59e0b", "#3a181e", "#f87171"};

// Returns a reference to one of the constants above, which stays valid for the whole run. Every
// theme other than Dark gets a light set.
const TitleBarColours& titleBarColours(bool deviceSidebar, Theme theme) {
    if (theme == Theme::Dark) {
        return deviceSidebar ? kSidebarDark : kOtherDark;
    }
    return deviceSidebar ? kSidebarLight : kOtherLight;
}

} // namespace

// One rule serves both the live and the replay panel, so the two cannot drift apart in look.
QString spectrumPanelStyleSheet(Theme theme) {
    return resolveStyleTokens(uR"qss(
QFrame#liveSpectrumPanel, QFrame#replaySpectrumPanel {
    border: 1px solid $(#e5ebf3|#2c313c); border-radius: 12px; background: $(#ffffff|#191c22); }
)qss",
                              theme);
}

QString dateTimePickerStyleSheet(Theme theme) {
    // The arrow rules load pictures through url(), so the resources are registered before the
    // sheet is handed out.
    tovrinRegisterUiResource();
    // Every selector starts with the popup's object name, which keeps the rules away from spin
    // boxes and buttons elsewhere. The 24px right padding of the inputs keeps their text clear of
    // the 22px buttons, so the two widths belong together. An empty alternative, as in
    // $(|font-weight: 600;), adds the declaration in the dark theme only. The :disabled rules for
    // buttons and inputs come last because, among equally specific rules, the later one wins; a
    // state rule added below them could override the disabled colours.
    return resolveStyleTokens(uR"qss(
QFrame#dateTimePickerPopup {
    border: 1px solid $(#d5dfec|#2c313c); border-radius: 8px; background: $(#ffffff|#191c22); }
QFrame#dateTimePickerPopup QPushButton#dateTimePrevMonth, QFrame#dateTimePickerPopup QPushButton#dateTimeNextMonth {
    padding: 0px; min-height: 0px; font-size: 16px; font-weight: 600; border-radius: 4px;
    background: $(#f8fafd|#21252e); color: $(#2c3e58|#e5e7eb); border: 1px solid $(#dce4ef|#333946); }
QFrame#dateTimePickerPopup QPushButton#dateTimePrevMonth:hover,
QFrame#dateTimePickerPopup QPushButton#dateTimeNextMonth:hover {
    background: $accentTint; border-color: $accent; color: $accentText; }
QFrame#dateTimePickerPopup QSpinBox {
    padding: 4px 24px 4px 6px; min-height: 0px; border-radius: 4px; border: 1px solid $(#dce4ef|#333946);
    background: $(#ffffff|#13161b); color: $text; }
QFrame#dateTimePickerPopup QSpinBox::up-button {
    subcontrol-origin: border; subcontrol-position: top right; width: 22px; height: 16px;
    border: 1px solid $(#dce4ef|#333946); background: $(#f8f9fb|#21252e); border-top-right-radius: 4px; }
QFrame#dateTimePickerPopup QSpinBox::down-button {
    subcontrol-origin: border; subcontrol-position: bottom right; width: 22px; height: 16px;
    border: 1px solid $(#dce4ef|#333946); border-top: none; background: $(#f8f9fb|#21252e);
    border-bottom-right-radius: 4px; }
QFrame#dateTimePickerPopup QSpinBox::up-button:hover,
QFrame#dateTimePickerPopup QSpinBox::down-button:hover { background: $accentTint; }
QFrame#dateTimePickerPopup QSpinBox::up-arrow { width: 10px; height: 6px; image: url($arrowUp); }
QFrame#dateTimePickerPopup QSpinBox::down-arrow { width: 10px; height: 6px; image: url($arrowDown); }
QFrame#dateTimePickerPopup QComboBox {
    padding: 4px 24px 4px 8px; min-width: 0px; min-height: 0px; border-radius: 4px;
    border: 1px solid $(#dce4ef|#333946); background: $(#ffffff|#13161b); color: $text; }
QFrame#dateTimePickerPopup QComboBox::drop-down {
    subcontrol-origin: border; subcontrol-position: top right; width: 22px; border: 1px solid $(#dce4ef|#333946);
    background: $(#f4f7fb|#21252e); border-top-right-radius: 4px; border-bottom-right-radius: 4px; }
QFrame#dateTimePickerPopup QComboBox::drop-down:hover { background: $accentTint; }
QFrame#dateTimePickerPopup QComboBox::down-arrow { width: 10px; height: 6px; image: url($arrowDown); }
QFrame#dateTimePickerPopup QCalendarWidget QWidget { background: $(#ffffff|#191c22); $(|color: #f3f4f6;) }
QFrame#dateTimePickerPopup QCalendarWidget QAbstractItemView {
    border: none; outline: 0px; font-size: 13px; color: $(#17253d|#f3f4f6);
    selection-background-color: $(#2f61e8|#f59e0b); selection-color: $(#ffffff|#111317);
    alternate-background-color: $(#f4f7fb|#1e222a); }
QFrame#dateTimePickerPopup QCalendarWidget QAbstractItemView::item { border: none; padding: 0px; margin: 0px; }
/* The other month's days: the calendar draws them in the disabled colour. */
QFrame#dateTimePickerPopup QCalendarWidget QAbstractItemView:disabled { color: $muted; }
QFrame#dateTimePickerPopup QFrame#dateTimeDivider {
    border: none; min-height: 1px; max-height: 1px; background: $(#e5ebf3|#2c313c); }
QFrame#dateTimePickerPopup QLabel#dateTimeSectionLabel { font-weight: 500; color: $(#52627b|#a1a9b8); }
QFrame#dateTimePickerPopup QLabel#dateTimeColon { font-weight: 600; padding: 0px 2px; color: $(#52627b|#a1a9b8); }
QFrame#dateTimePickerPopup QPushButton#dateTimeNow {
    padding: 5px 12px; border-radius: 4px; border: 1px solid $(#dce4ef|#333946);
    background: $(#ffffff|#21252e); color: $(#17253d|#f3f4f6); }
QFrame#dateTimePickerPopup QPushButton#dateTimeNow:hover {
    background: $accentTint; border-color: $accent; color: $accentText; }
QFrame#dateTimePickerPopup QPushButton#dateTimeConfirm {
    padding: 5px 14px; border-radius: 4px; background: $accent; border: 1px solid $accent;
    color: $(#ffffff|#111317); $(|font-weight: 600;) }
QFrame#dateTimePickerPopup QPushButton#dateTimeConfirm:hover { background: $(#244dc0|#d97706); }
QFrame#dateTimePickerPopup QPushButton#dateTimePrevMonth:disabled,
QFrame#dateTimePickerPopup QPushButton#dateTimeNextMonth:disabled, QFrame#dateTimePickerPopup QPushButton#dateTimeNow:disabled,
QFrame#dateTimePickerPopup QPushButton#dateTimeConfirm:disabled, QFrame#dateTimePickerPopup QSpinBox:disabled,
QFrame#dateTimePickerPopup QComboBox:disabled {
    color: $disabledText; background: $disabledFill; border-color: $(#e5ebf3|#232730); }
QFrame#dateTimePickerPopup QSpinBox::up-arrow:disabled { image: url($arrowUpDisabled); }
QFrame#dateTimePickerPopup QSpinBox::down-arrow:disabled, QFrame#dateTimePickerPopup QComboBox::down-arrow:disabled {
    image: url($arrowDownDisabled); }
)qss",
                              theme);
}

// Buttons are matched by the dynamic properties mathOpButton and mathChannelChip, so one sheet on
// a common parent covers however many there are. Qt does not re-evaluate property selectors by
// itself: a property set after the sheet was applied needs the widget's style to be polished
// again.
QString mathFormulaCardStyleSheet(Theme theme) {
    return resolveStyleTokens(uR"qss(
QFrame#mathFormulaCard { background: $(#ffffff|#191c22); border: 1px solid $(#e5ebf3|#2c313c); border-radius: 6px; }
QPushButton[mathOpButton="true"] {
    border-radius: 4px; padding: 3px 7px; min-height: 22px; font-size: 12px;
    background: $(#f7f9fc|#21252e); color: $(#1d3557|#e5e7eb); border: 1px solid $(#dce4f0|#333946); }
QPushButton[mathOpButton="true"]:hover {
    background: $(#eaf0ff|#332611); border-color: $(#2f61e8|#f59e0b); color: $(#2f61e8|#fbbf24); }
QPushButton[mathChannelChip="true"] {
    border-radius: 4px; padding: 4px 10px; min-height: 24px; font-size: 12px;
    background: $(#f4f7ff|#2a2214); color: $(#1d3557|#fbbf24); border: 1px solid $(#d5e2fb|#59411a); }
QPushButton[mathChannelChip="true"]:hover {
    background: $(#e4edff|#3b2d16); border-color: $(#2f61e8|#f59e0b); color: $(#2f61e8|#fde68a); }
QPushButton[mathOpButton="true"]:disabled, QPushButton[mathChannelChip="true"]:disabled {
    color: $disabledText; background: $disabledButtonFill; border-color: $(#e5ebf3|#232730); }
)qss",
                              theme);
}

QString calibrationCardStyleSheet(const QString& objectName, Theme theme) {
    // The instructions variant overrides the plain card because its attribute selector is more
    // specific. A heading inside an instructions card matches two equally specific colour rules,
    // and keeps the heading colour only because that rule stands last.
    QString sheet = resolveStyleTokens(uR"qss(
QWidget#%1 { border: 1px solid $(#e1e8f2|#2c313c); border-radius: 8px; background: $(#ffffff|#191c22); }
QWidget#%1[instructions="true"] { background: $(#f5f8fd|#1e222a); border: 1px solid $(#e0e8f5|#2c313c); }
QWidget#%1[instructions="true"] QLabel { color: $(#405674|#a1a9b8); }
QWidget#%1 QLabel[calibrationHeading="true"] { font-weight: 600; color: $(#172c49|#f3f4f6); }
)qss",
                                       theme);
    // Fills all four markers, after the tokens are resolved, so the name itself is never searched
    // for tokens. It becomes an id selector: "cardA" gives QWidget#cardA, and a name with spaces
    // would break the rules.
    return sheet.replace(QStringLiteral("%1"), objectName);
}

QString panelTitleBarStyleSheet(bool deviceSidebar, Theme theme) {
    const TitleBarColours& c = titleBarColours(deviceSidebar, theme);
    // This template does not go through resolveStyleTokens, so the colour sets must hold literal
    // values, not $ tokens. The label text is inserted as whole declarations and has to bring its
    // own semicolons. The dockClose hover rule beats the general hover rule through its extra
    // attribute selector.
    return QStringLiteral(R"qss(
QWidget#panelTitleBar { background: %1; border: none; }
QWidget#panelTitleBar QLabel { background: transparent; %2 }
QWidget#panelTitleBar QToolButton { border-radius: 6px; border: 1px solid %4; padding: 0px; background: %3; }
QWidget#panelTitleBar QToolButton:hover { background: %5; border-color: %6; }
QWidget#panelTitleBar QToolButton[dockClose="true"]:hover { background: %7; border-color: %8; }
)qss")
        .arg(QLatin1String(c.bar), QLatin1String(c.label), QLatin1String(c.button), QLatin1String(c.buttonBorder),
             QLatin1String(c.hover), QLatin1String(c.hoverBorder), QLatin1String(c.closeHover),
             QLatin1String(c.closeHoverBorder));
}

// The comparison is exact and case-sensitive; any other name, an empty one included, gets the
// non-sidebar colours.
QString panelTitleBarStyleSheetForDock(const QString& dockObjectName, Theme theme) {
    return panelTitleBarStyleSheet(dockObjectName == QLatin1String("devicesDock"), theme);
}

// The index makes the selector unique to one card: 3 gives QFrame#numericCard_3. The id also
// protects the card's labels, since QLabel derives from QFrame and a bare QFrame rule would give
// them the border and rounding too.
QString numericCardStyleSheet(int cardIndex, Theme theme) {
    return resolveStyleTokens(uR"qss(
QFrame#numericCard_%1 { background: $(#ffffff|#191c22); border: 1px solid $(#e5ebf3|#2c313c); border-radius: 12px; }
)qss",
                              theme)
        .arg(cardIndex);
}

// Uses the same background pair as the bar colours of kSidebarLight and kSidebarDark, so the title
// bar and the area under it look continuous; change them together.
QString deviceSidebarStyleSheet(Theme theme) {
    return resolveStyleTokens(u"QScrollArea#deviceSidebarScroll { border: none; background: $(#14223b|#14171c); }",
                              theme);
}

// The shell repeats the bar colours of kOtherLight and kOtherDark, while the scroll area inside
// stands out in the card background.
QString inspectorStyleSheet(Theme theme) {
    return resolveStyleTokens(uR"qss(
QWidget#inspectorShell { background: $(#f2f5fa|#111317); }
QScrollArea#propertiesScrollArea { border: none; background: $(#ffffff|#191c22); border-radius: 12px; }
)qss",
                              theme);
}

// The selectors name no object, so the sheet reaches every checked QPushButton at or below the
// widget it is set on. The disabled rule wins by its additional state but sets no border, so in
// the dark theme a checked, disabled button keeps the #f59e0b border colour.
QString checkedButtonStyleSheet(Theme theme) {
    return resolveStyleTokens(
        u"QPushButton:checked { background: $(#e7efff|#332611); color: $(#1255c1|#fbbf24); $(|border-color: #f59e0b;) }"
        u"QPushButton:checked:disabled { background: $disabledButtonFill; color: $disabledText; }",
        theme);
}

} // namespace tovrin::desktop
