#pragma once

// The main window's size at its first start and the least it may be made,
// where its screen has room for them, and the side docks' widths at start.

#include <QSize>

namespace tovrin::desktop {

inline constexpr QSize kWindowBuiltSize(1440, 960);
inline constexpr QSize kWindowLeastSize(1000, 650);
inline constexpr int kDevicesDockBuiltWidth = 236;
inline constexpr int kPropertiesDockBuiltWidth = 270;

} // namespace tovrin::desktop
