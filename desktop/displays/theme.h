#pragma once

// The process-wide light or dark theme, its saved setting and the
// application palette of each theme. Nothing observes the theme: widgets ask
// for it whenever they build a style sheet or paint, and whoever switches it
// restyles what is already on screen.

#include <QPalette>

namespace tovrin::desktop {

// Every operation treats a value other than Dark as Light.
enum class Theme : int { Light = 0, Dark = 1 };

// Whether the current theme is Dark. Safe from any thread.
bool isDarkTheme();
// The same query under the name some callers use.
bool darkThemeActive();

// The theme saved under "ui/theme": exactly "dark" (after trimming and
// lower-casing) gives Dark, anything else or a missing key Light.
Theme loadSavedTheme();

// Makes theme the current theme; with persist, saves it under "ui/theme"
// ("dark" or "light"). Sets the application palette only when an application
// object exists.
void setTheme(Theme theme, bool persist);

// The application's current palette with the theme's colours put over it;
// every role the theme does not name keeps its current value.
QPalette themePalette(Theme theme);

} // namespace tovrin::desktop
