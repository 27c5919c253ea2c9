#pragma once

// Where the interface shows, decided before the application object exists:
// without a display, or with one named that does not answer, the platform
// plug-in would abort the process.

#include <QString>
#include <QStringList>

namespace tovrin::desktop {

enum class DisplayChoice {
    AsConfigured, // a named display answers, or the platform chosen needs none
    Offscreen,    // no display to reach: the unattended run draws offscreen
    Unavailable,  // no display to reach for a window someone is to use
};

struct DisplayPlan {
    DisplayChoice choice = DisplayChoice::AsConfigured;
    // The displays named that did not answer, each with where it was named
    // and why, for the line that says so; empty when none was named.
    QStringList unreachable;
    // Why none is named where displays are: the platform chosen reads a
    // display variable that is empty while another is set.
    QString platformWithoutDisplay;
    // The platform to start instead of the configured one: offscreen, or
    // the one display of two named that answers; empty to keep it.
    QString platform;
};

// What the launch asks of the platform: Qt's -platform and -display
// options, empty when not given.
struct PlatformRequest {
    QString platform;
    QString display;
};

// The environment's DISPLAY (or -display) and WAYLAND_DISPLAY, and the
// platform QT_QPA_PLATFORM (or -platform) chooses. A platform that is not a
// display server's (offscreen, a framebuffer) is taken as configured; else
// the named displays are asked whether they answer. A run without anyone at
// the screen (the self-tests, the sensor-settings check) goes offscreen
// when none does.
DisplayPlan planDisplay(bool unattended, const PlatformRequest& request);

// Says what the plan means for the launch: for Offscreen, once on standard
// error that it runs offscreen; for Unavailable, that the window cannot be
// shown. Both lines in the launch's language, naming the displays
// that did not answer. False when the launch cannot go on.
bool followDisplayPlan(const DisplayPlan& plan);

} // namespace tovrin::desktop
