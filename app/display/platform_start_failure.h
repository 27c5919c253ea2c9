#pragma once

// A platform plug-in that cannot start (a name no plug-in has, a display
// that went away or began to refuse after it was asked) makes the framework
// abort the process from inside the application object's constructor,
// advising to reinstall, while the reason it found ("could not connect to
// display", "Could not find the Qt platform plugin") went by as a platform
// warning that the chatter filter drops. While the application object is
// being made, this watch keeps those warnings, and turns the framework's
// fatal message into one line naming the platform and those reasons; the
// launch then ends with the code of a window that has no display. Nothing
// of the run exists yet that an orderly end would have to finish.

#include <QString>

namespace tovrin::desktop {

class PlatformStartWatch {
public:
    // platform: the plug-in chosen, as the launch named it; empty when the
    // framework chooses.
    explicit PlatformStartWatch(const QString& platform);
    // The platform started: messages go their ordinary way again.
    ~PlatformStartWatch();
    PlatformStartWatch(const PlatformStartWatch&) = delete;
    PlatformStartWatch& operator=(const PlatformStartWatch&) = delete;
};

} // namespace tovrin::desktop
