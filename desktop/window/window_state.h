#pragma once

// The facts about the window that several of its parts read: which
// workspace page is shown, whether the live displays are frozen and whether
// the measurement layout is locked. The window owns the one instance and is
// the only writer; the parts get it by const reference.

#include "desktop/window/workspace_numbering.h"

namespace tovrin::desktop {

struct WindowState {
    int page = kLivePage;       // the current page of "workspaces"
    bool displayFrozen = false; // never true while acquisition is stopped
    bool layoutLocked = false;  // mirrors "measurementLayoutLocked"
};

} // namespace tovrin::desktop
