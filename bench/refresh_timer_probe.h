#pragma once

// The controller's refresh timer, which a benchmark stops so that it fires
// the refresh ticks itself.

#include "desktop/controller/controller.h"

#include <QTimer>

namespace tovrin::desktop {

struct ControllerProbe {
    static QTimer& refreshTimer(Controller& c) { return c.refreshTimer_; }
};

} // namespace tovrin::desktop
