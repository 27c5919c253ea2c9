#pragma once

// The X11 side of a launch's startup id, for a window that is already on
// the screen (the platform uses the id itself only for the first window it
// maps): the id goes on the window, so that the window manager lets it take
// the focus for the user's launch, and the launcher hears that the launch is
// done, which ends its busy cursor. Does nothing on any other platform.

#include <QByteArray>

class QWidget;

namespace tovrin::desktop {

void announceStartupOnX11(QWidget& window, const QByteArray& startupId);

} // namespace tovrin::desktop
