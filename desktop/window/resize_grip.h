#pragma once

// The grips the window's drag handles paint: a short rounded bar whose
// colour tells idle from active (hovered or dragged) in each theme. The
// horizontal grip of the status handle and of the waveform/spectrum splitter
// sits under the middle of a reference widget, so it lines up with the plot
// or spectrum it resizes; the side handles carry a vertical one in their
// middle.

#include <QColor>

class QPainter;
class QWidget;

namespace tovrin::desktop {

// The grip colour of the current theme.
QColor resizeGripColour(bool active);
// What a handle paints behind its grip, in the current theme.
QColor resizeHandleBackground();

// A 32 x 2 px bar across the vertical middle of target, centred under the
// horizontal centre of reference (target itself when reference is null).
void paintResizeGrip(QPainter& painter, const QWidget& target, const QWidget* reference, bool active);

} // namespace tovrin::desktop
