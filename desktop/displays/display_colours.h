#pragma once

// The colours the displays draw curves, values and their labels in, for both
// themes, kept in one table. Curves keep their colour in both themes; a text
// in a curve's colour uses the variant of the same hue that reads on the
// theme's card and frame surface (white, or #191c22 in the dark theme) at
// 4.5 : 1 or better. The over-range and acquiring colours also read on a
// selected table row (#eaf0ff, or #2e2618 in the dark theme).

#include "desktop/displays/curve_palette.h"
#include "desktop/displays/theme.h"

#include <QColor>
#include <cstddef>

namespace tovrin::desktop {

inline constexpr std::size_t kCurvePaletteSize = 8;

// The text colour of defaultCurveColor(index).
QColor curvePaletteTextColor(std::size_t index, Theme theme);

// The text colour for a curve colour: the palette's text variant when it is
// a palette colour, else the colour as the user chose it.
QColor curveTextColor(const QColor& curve, Theme theme);

enum class DisplayTextRole {
    Legend,         // curve names in the legend
    Secondary,      // the legend's units and channel numbers, neutral card captions
    OverRange,      // over-range values and the over-range warning
    Unavailable,    // a card whose channel is not available
    FaultBadge,     // "● 采集异常"
    RunningBadge,   // "↗ 采集中"
    IdleBadge,      // "● 采集停止", "记录快照"
};

QColor displayTextColor(DisplayTextRole role, Theme theme);

// The current theme, as the displays ask for it when they paint or restyle.
Theme currentDisplayTheme();

} // namespace tovrin::desktop
