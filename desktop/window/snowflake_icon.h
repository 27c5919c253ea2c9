#pragma once

// The snowflake of the freeze button, in one colour.

#include <QColor>
#include <QPixmap>

namespace tovrin::desktop {

// A 28 × 28 pixmap at device pixel ratio 2 (14 × 14 logical), transparent
// around the drawing.
QPixmap snowflakeIcon(const QColor& colour);

} // namespace tovrin::desktop
