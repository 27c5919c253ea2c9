#pragma once

// The colour of a curve whose channel has no user colour: eight colours taken
// in turn by the channel's place in a list (display_colours.h holds the table
// with their text variants).

#include <QColor>
#include <cstddef>

namespace tovrin::desktop {

// The palette colour at index, wrapping after eight.
QColor defaultCurveColor(std::size_t index);

} // namespace tovrin::desktop
