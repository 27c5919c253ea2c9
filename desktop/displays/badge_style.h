#pragma once

// The amber reading badge of plot frame headers and the spectrum panel.

class QWidget;

namespace tovrin::desktop {

// Gives label a normal-weight font and the badge style sheet of the current
// theme.
void applyBadgeStyle(QWidget* label);

} // namespace tovrin::desktop
