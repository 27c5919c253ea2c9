#pragma once

// The main window within the available area of its screen: its frame never
// taller or wider than that area, and never partly outside it. A geometry
// stored on a larger screen, or the built size on a small one, is fitted
// to the screen the window opens on.

#include <QSize>

class QWidget;

namespace tovrin::desktop {

// Lowers window's minimum below leastSize only where the screen is smaller
// than that, shrinks the window to the screen's room and moves its frame
// inside the screen. The frame's margins count once the window has them.
void fitWithinScreen(QWidget& window, QSize leastSize);

} // namespace tovrin::desktop
