#include "app/single_instance/window_activation.h"

#include "app/single_instance/x11_startup_notice.h"

#include <QGuiApplication>
#include <QWidget>

namespace tovrin::desktop {

namespace {

// Wayland's platform reads the token from the environment when the window
// asks to be activated, and X11's takes the startup id from the window.
void passToPlatform(QWidget& window, const ActivationTokens& tokens) {
    if (!tokens.activationToken.isEmpty()) {
        qputenv("XDG_ACTIVATION_TOKEN", tokens.activationToken);
    }
    if (!tokens.startupId.isEmpty()) {
        announceStartupOnX11(window, tokens.startupId);
    }
}

TokenPassing tokenPassing = &passToPlatform;

} // namespace

ActivationTokens launchActivationTokens() {
    return {qgetenv("DESKTOP_STARTUP_ID"), qgetenv("XDG_ACTIVATION_TOKEN")};
}

void bringToFront(QWidget& window, const ActivationTokens& tokens) {
    tokenPassing(window, tokens);
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
    // A token is good for one activation; a later one without a launch
    // behind it must not reuse it, nor a program started from the window.
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

void setTokenPassing(TokenPassing passing) {
    tokenPassing = passing != nullptr ? passing : &passToPlatform;
}

} // namespace tovrin::desktop
