#pragma once

// A form cell of one editor at the height every form row of the application
// shares, so that combo boxes, spin boxes and line edits line up.

class QWidget;

namespace tovrin::desktop {

inline constexpr int kFixedCellHeight = 36;

// A new widget of fixed size width × 36 px whose horizontal layout (margins
// 0) holds widget. The caller places the cell; the cell owns the widget.
QWidget* fixedHeightCell(QWidget* widget, int width);

} // namespace tovrin::desktop
