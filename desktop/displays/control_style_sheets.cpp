/*
 * Builds Qt style sheet text by putting a theme's colours into fixed templates. The slider and
 * tool button colours sit in constant tables, one light and one dark for each, and a template
 * function turns the chosen table into rules. The waveform sheet joins both results into one
 * string, while the badge picks its three colours inline. Nothing is cached, so a change of theme
 * needs a new call and the result set again.
 */
#include "desktop/displays/control_style_sheets.h"

namespace tovrin::desktop {

namespace {

// The tables below fill these fields by position, and all are plain strings, so a reordered field
// would compile and silently swap colours.
struct SliderColours {
    const char* groove;
    const char* grooveBorder;
    const char* handle;
    const char* handleBorder;
    const char* handleHover;
};

struct ToolButtonColours {
    const char* background;
    const char* text;
    const char* border;
    const char* hoverBackground;
    const char* hoverText;
    const char* hoverBorder;
    const char* pressed;
    const char* disabledText;
    const char* disabledBorder;
    const char* disabledBackground;
};

// The last two colours are equal here, so a hovered handle takes the colour of its border.
constexpr SliderColours kLightSlider{"#dce2e9", "#b8c2cf", "#2f61e8", "#244dc0", "#244dc0"};
constexpr SliderColours kDarkSlider{"#232730", "#333946", "#f59e0b", "#d97706", "#fbbf24"};

constexpr ToolButtonColours kLightButton{"#f4f5f7", "#2c303a", "#b8c2cf", "#eaf0ff", "#2f61e8",
                                         "#2f61e8", "#dce7ff", "#9da5af", "#e5e9ee", "#f8f9fb"};
constexpr ToolButtonColours kDarkButton{"#21252e", "#e5e7eb", "#333946", "#332611", "#fbbf24",
                                        "#f59e0b", "#473415", "#5c6473", "#232730", "#171a20"};

// Markers are filled by number, not by place in the text: %2, the groove's border, comes before
// %1, and both serve the two orientations. The handle's negative margin lets it stand out 5 px
// beyond the groove on either side.
QString sliderSheet(const SliderColours& c) {
    return QStringLiteral(
               "QSlider#waveformXStretch, QSlider#waveformYStretch { background: transparent; }"
               "QSlider#waveformXStretch::groove:horizontal { height: 6px; border-radius: 3px;"
               " border: 1px solid %2; background: %1; }"
               "QSlider#waveformYStretch::groove:vertical { width: 6px; border-radius: 3px;"
               " border: 1px solid %2; background: %1; }"
               "QSlider#waveformXStretch::handle:horizontal { width: 16px; margin: -5px 0;"
               " border-radius: 4px; border: 1px solid %4; background: %3; }"
               "QSlider#waveformYStretch::handle:vertical { height: 18px; margin: 0 -5px;"
               " border-radius: 4px; border: 1px solid %4; background: %3; }"
               "QSlider#waveformXStretch::handle:horizontal:hover,"
               " QSlider#waveformYStretch::handle:vertical:hover { background: %5; }")
        .arg(QLatin1String(c.groove), QLatin1String(c.grooveBorder), QLatin1String(c.handle),
             QLatin1String(c.handleBorder), QLatin1String(c.handleHover));
}

// The order of the rules matters: a pressed button is usually hovered too, and the later rule
// wins, so pressed replaces the background while the hover text and border stay. The first arg
// call fills %1 to %9 and leaves %10, read as one two-digit marker, to the second.
QString toolButtonSheet(const ToolButtonColours& c) {
    return QStringLiteral(
               "QToolButton { border-radius: 4px; border: 1px solid %3; background: %1; color: %2;"
               " font-size: 13px; font-weight: 600; }"
               "QToolButton:hover { background: %4; color: %5; border: 1px solid %6; }"
               "QToolButton:pressed { background: %7; }"
               "QToolButton:disabled { color: %8; border: 1px solid %9; background: %10; }")
        .arg(QLatin1String(c.background), QLatin1String(c.text), QLatin1String(c.border),
             QLatin1String(c.hoverBackground), QLatin1String(c.hoverText), QLatin1String(c.hoverBorder),
             QLatin1String(c.pressed), QLatin1String(c.disabledText), QLatin1String(c.disabledBorder))
        .arg(QLatin1String(c.disabledBackground));
}

} // namespace

QString waveformSliderStyleSheet(Theme theme) {
    const bool dark = theme == Theme::Dark;
    // Joining works because both parts are complete rules with their own selectors.
    return sliderSheet(dark ? kDarkSlider : kLightSlider) + toolButtonSheet(dark ? kDarkButton : kLightButton);
}

QString badgeStyleSheet(Theme theme) {
    const bool dark = theme == Theme::Dark;
    // The arguments follow the marker numbers: text, background, then border.
    return QStringLiteral("font-size: 13px; border: 1px solid %3; border-radius: 4px; padding: 2px 8px;"
                          " margin-left: 8px; color: %1; background: %2;")
        .arg(QLatin1String(dark ? "#fbbf24" : "#875500"), QLatin1String(dark ? "#332611" : "#fff5d6"),
             QLatin1String(dark ? "#59411a" : "#f0d78c"));
}

} // namespace tovrin::desktop
