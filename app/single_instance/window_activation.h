#pragma once

// Bringing the window to the front for a launch that asked for it. A desktop
// lets a window take the focus from whatever the user is doing only with the
// token of the launch the user started: XDG_ACTIVATION_TOKEN on Wayland,
// DESKTOP_STARTUP_ID on X11 (whose launcher also shows a busy cursor until
// the window says it is there). A second launch hands its tokens to the
// running window, which uses them when it raises itself.

#include <QByteArray>

class QWidget;

namespace tovrin::desktop {

struct ActivationTokens {
    QByteArray startupId;       // DESKTOP_STARTUP_ID
    QByteArray activationToken; // XDG_ACTIVATION_TOKEN
};

// The tokens this launch was started with. Read before the application
// object exists: the X11 platform takes DESKTOP_STARTUP_ID out of the
// environment as it connects.
ActivationTokens launchActivationTokens();

// Shows the window, un-minimised, raised and active, passing the tokens to
// the platform first.
void bringToFront(QWidget& window, const ActivationTokens& tokens);

// Where bringToFront passes the tokens: the platform by default. A test puts
// its own here to see what the window was given.
using TokenPassing = void (*)(QWidget& window, const ActivationTokens& tokens);
void setTokenPassing(TokenPassing passing);

} // namespace tovrin::desktop
