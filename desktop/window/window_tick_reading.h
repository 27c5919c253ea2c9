#pragma once

// The one reading of the controller per refresh: everything the parts of
// the window need, taken at the start of the refresh.

#include "desktop/window/window_tick.h"

namespace tovrin::desktop {

class Controller;
struct WindowParts;
struct WindowState;

// The pending settings come from the configuration page, the calibration's
// busy state from the calibration page; a part that is not built counts as
// neither.
WindowTick readWindowTick(const Controller& controller, const WindowState& state, const WindowParts& parts);

} // namespace tovrin::desktop
