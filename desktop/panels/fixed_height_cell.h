#pragma once

// A cell of a form or table row of fixed width and the common control
// height, holding one widget.

class QWidget;

namespace tovrin::desktop {

inline constexpr int kFixedCellHeight = 36;

// A new widget of exactly width × 36 px whose margin-less horizontal layout
// holds widget (reparented to it).
QWidget* fixedHeightCell(QWidget* widget, int width);

} // namespace tovrin::desktop
