#pragma once

// The main window within the available area of its screen: its frame never
// taller or wider than that area, and never partly outside it. A geometry
// stored on a larger screen, or the built size on a small one, is fitted
// to the screen the window opens on.

#include <QSize>

class QWidget;

namespace tovrin::desktop {

// Shrinks window to the screen's room and moves its frame inside the
// screen. The window may not be made smaller than leastSize, or than the
// screen's room where that is less. The frame's margins count once the
// window has them.
void fitWithinScreen(QWidget& window, QSize leastSize);

} // namespace tovrin::desktop
