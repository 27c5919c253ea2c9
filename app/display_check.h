#pragma once

// Where the interface shows, decided before the application object exists:
// without a display the platform plug-in would abort the process.

namespace tovrin::desktop {

enum class DisplayPlan {
    AsConfigured, // a display is named, or QT_QPA_PLATFORM chooses the platform
    Offscreen,    // no display: the unattended run draws offscreen
    Unavailable,  // no display for a window someone is to use
};

// No display means DISPLAY and WAYLAND_DISPLAY both empty while
// QT_QPA_PLATFORM chooses no platform. A run without anyone at the screen
// (the self-tests, the sensor-settings check) then goes offscreen.
DisplayPlan planDisplay(bool unattended);

// Carries the plan out: for Offscreen, chooses the offscreen platform and
// says so once on standard error; for Unavailable, says that the window
// cannot be shown. Both lines in the launch's language. False when the
// launch cannot go on.
bool followDisplayPlan(DisplayPlan plan);

} // namespace tovrin::desktop
