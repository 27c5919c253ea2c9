#pragma once

// The style sheets are written once for both themes as templates: "$role"
// stands for a colour (or image) of the theme's colour set, and
// "$(light|dark)" picks one of two texts by theme; a picked text may itself
// name roles. Keeping the colour set in one table means a role's colour is
// written once for every sheet that uses it.

#include "desktop/displays/theme.h"

#include <QString>
#include <QStringView>

namespace tovrin::desktop {

// The template with every token replaced for theme. Throws
// std::logic_error for an unknown role or a malformed token, which is a
// mistake in a template, never in user input.
QString resolveStyleTokens(QStringView styleTemplate, Theme theme);

} // namespace tovrin::desktop
