#pragma once

// The two small style sheets of this layer: the waveform's stretch sliders
// and tool buttons, and a badge label's own declarations. Pure functions of
// the theme they are built for.

#include "desktop/displays/theme.h"

#include <QString>

namespace tovrin::desktop {

// For the Waveform: its stretch sliders "waveformXStretch" and
// "waveformYStretch" and its QToolButtons.
QString waveformSliderStyleSheet(Theme theme);

// Declarations without a selector, for a badge label's own style sheet.
QString badgeStyleSheet(Theme theme);

} // namespace tovrin::desktop
