/*
 * Looks colours up in two constant tables: curve colours with a text variant for each theme, and
 * text roles with a colour for each theme. The tables hold hex strings, and a QColor is parsed
 * from them at each call. No result is kept, so after a theme change callers get new colours only
 * by asking again with the new theme.
 */
#include "desktop/displays/display_colours.h"

#include "desktop/displays/over_range.h"

#include <array>

namespace tovrin::desktop {

namespace {

struct PaletteEntry {
    const char* curve;
    const char* lightText; // reads on white
    const char* darkText;  // reads on #191c22
};

struct RoleColours {
    DisplayTextRole role;
    const char* light;
    const char* dark;
};

// Where a curve colour reads as text it is its own text colour; elsewhere the
// text variant moves the lightness only, so the hue stays recognisable.
constexpr std::array<PaletteEntry, kCurvePaletteSize> kCurvePalette{{
    {"#3876ce", "#3876ce", "#5187d4"},
    {"#33846d", "#33846d", "#39957b"},
    {"#c8102e", "#c8102e", "#f04460"},
    {"#8a4cb5", "#8a4cb5", "#a372c5"},
    {"#bf770e", "#a5670c", "#bf770e"},
    {"#16858a", "#158186", "#189499"},
    {"#ba4884", "#ba4884", "#c56698"},
    {"#576274", "#576274", "#7a869b"},
}};

constexpr std::array kRoles{
    RoleColours{DisplayTextRole::Legend, "#17253d", "#f3f4f6"},
    RoleColours{DisplayTextRole::Secondary, "#646c78", "#a1a9b8"},
    RoleColours{DisplayTextRole::OverRange, overRangeColor, "#e6676c"},
    RoleColours{DisplayTextRole::Unavailable, "#687381", "#8b93a1"},
    RoleColours{DisplayTextRole::FaultBadge, overRangeColor, "#f87171"},
    RoleColours{DisplayTextRole::RunningBadge, "#1e7a5c", "#22c55e"},
    RoleColours{DisplayTextRole::IdleBadge, "#646c78", "#8b93a1"},
};

// The index wraps round the palette, so any index is valid: 8 gives the first entry again and 9
// the second.
const PaletteEntry& paletteEntry(std::size_t index) {
    return kCurvePalette[index % kCurvePalette.size()];
}

} // namespace

QColor defaultCurveColor(std::size_t index) {
    return QColor(QLatin1String(paletteEntry(index).curve));
}

QColor curvePaletteTextColor(std::size_t index, Theme theme) {
    const PaletteEntry& entry = paletteEntry(index);
    return QColor(QLatin1String(theme == Theme::Dark ? entry.darkText : entry.lightText));
}

// Searches the palette for an exact match, alpha included, so a translucent palette colour is
// returned unchanged. In the light theme #bf770e gives #a5670c; in the dark theme it stays as it
// is.
QColor curveTextColor(const QColor& curve, Theme theme) {
    for (std::size_t i = 0; i < kCurvePalette.size(); ++i) {
        if (curve == QColor(QLatin1String(kCurvePalette[i].curve))) {
            return curvePaletteTextColor(i, theme);
        }
    }
    return curve;
}

QColor displayTextColor(DisplayTextRole role, Theme theme) {
    for (const RoleColours& colours : kRoles) {
        if (colours.role == role) {
            return QColor(QLatin1String(theme == Theme::Dark ? colours.dark : colours.light));
        }
    }
    // A role without a row in kRoles ends here with an invalid QColor, so a new role needs its row
    // too.
    return {};
}

Theme currentDisplayTheme() {
    return isDarkTheme() ? Theme::Dark : Theme::Light;
}

} // namespace tovrin::desktop
