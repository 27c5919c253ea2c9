/*
 * Holds the current theme in one atomic integer, reads and writes the saved choice through
 * QSettings, and builds the matching palette. Loading only returns the saved choice; it takes
 * effect once it is passed to setTheme, which updates the integer, then the setting if asked, then
 * the application palette.
 */
#include "desktop/displays/theme.h"

#include <QColor>
#include <QGuiApplication>
#include <QSettings>

#include <atomic>

namespace tovrin::desktop {

namespace {

const QString kThemeKey = QStringLiteral("ui/theme");

std::atomic<int> appliedThemeValue{static_cast<int>(Theme::Light)};

// Each call makes a new object, returned without a copy because QSettings cannot be copied. A
// value set on the temporary is written out at the latest when it is destroyed at the end of the
// statement.
QSettings applicationSettings() {
    return QSettings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement"));
}

bool isDark(Theme theme) {
    return theme == Theme::Dark;
}

struct RoleColours {
    QPalette::ColorRole role;
    const char* light; // nullptr: the light theme leaves the role as it is
    const char* dark;
};

// Set in this order in every colour group.
constexpr RoleColours kAllGroups[] = {
    {QPalette::Window, "#f2f5fa", "#111317"},
    {QPalette::WindowText, "#242a32", "#f3f4f6"},
    {QPalette::Base, "#ffffff", "#191c22"},
    {QPalette::AlternateBase, "#f5f6f8", "#1e222a"},
    {QPalette::ToolTipBase, "#ffffff", "#1e222a"},
    {QPalette::ToolTipText, "#17253d", "#f3f4f6"},
    {QPalette::Text, "#242a32", "#f3f4f6"},
    {QPalette::Button, "#ffffff", "#21252e"},
    {QPalette::ButtonText, "#242a32", "#f3f4f6"},
    {QPalette::BrightText, nullptr, "#fbbf24"},
    {QPalette::Highlight, "#eaf0ff", "#2e2618"},
    {QPalette::HighlightedText, "#242a32", "#f3f4f6"},
};

// Then these, in the Disabled group only.
constexpr QPalette::ColorRole kDisabledRoles[] = {QPalette::Text, QPalette::ButtonText, QPalette::WindowText};

} // namespace

bool isDarkTheme() {
    return appliedThemeValue.load() == static_cast<int>(Theme::Dark);
}

bool darkThemeActive() {
    return isDarkTheme();
}

Theme loadSavedTheme() {
    const QString stored = applicationSettings().value(kThemeKey, QStringLiteral("light")).toString();
    return stored.trimmed().toLower() == QStringLiteral("dark") ? Theme::Dark : Theme::Light;
}

void setTheme(Theme theme, bool persist) {
    // Folds any value other than Dark into Light, so the atomic holds only 0 or 1.
    const Theme stored = isDark(theme) ? Theme::Dark : Theme::Light;
    // Stored before the palette is set, because a palette change notifies widgets, and code that
    // asks for the theme in response must already get the new one.
    appliedThemeValue.store(static_cast<int>(stored));
    if (persist) {
        applicationSettings().setValue(kThemeKey, isDark(stored) ? QStringLiteral("dark") : QStringLiteral("light"));
    }
    if (QGuiApplication::instance() != nullptr) {
        QGuiApplication::setPalette(themePalette(stored));
    }
}

QPalette themePalette(Theme theme) {
    const bool dark = isDark(theme);
    QPalette palette = QGuiApplication::palette();
    for (const RoleColours& entry : kAllGroups) {
        const char* colour = dark ? entry.dark : entry.light;
        if (colour != nullptr) {
            palette.setBrush(QPalette::All, entry.role, QColor(QLatin1String(colour)));
        }
    }
    const QColor disabled(QLatin1String(dark ? "#5c6473" : "#939ba5"));
    // Must follow the loop above: QPalette::All includes the Disabled group, so the other order
    // would overwrite the disabled text colour with the normal one.
    for (const QPalette::ColorRole role : kDisabledRoles) {
        palette.setBrush(QPalette::Disabled, role, disabled);
    }
    return palette;
}

} // namespace tovrin::desktop
