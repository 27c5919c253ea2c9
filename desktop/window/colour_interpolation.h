#pragma once

// Linear blending of two colours, used by the theme switch to pass from its
// light look to its dark one while the knob slides.

#include <QColor>

namespace tovrin::desktop {

// a at t = 0, b at t = 1; red, green, blue and alpha each move linearly
// (t is not clamped).
QColor interpolateColor(double t, const QColor& a, const QColor& b);

} // namespace tovrin::desktop
