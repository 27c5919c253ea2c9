#include "app/display/display_connection_loss.h"

#include "app/launch/exit_codes.h"
#include "app/launch/terminal_lines.h"
#include "core/translation.h"

#include <QGuiApplication>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <xcb/xcb.h>

namespace tovrin::desktop {

namespace {

std::function<void()> endInOrder;
std::atomic<bool> armed{false};
std::atomic<bool> ending{false};

[[noreturn]] void endWithOwnCode() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(kExitDisplayLost);
}

bool onMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

// The connection to the X server is there and has failed for good; on any
// other platform, or before the application exists, it is not.
bool x11ConnectionBroken() {
    const auto* x11 =
        qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    return connection != nullptr && xcb_connection_has_error(connection) != 0;
}

// An exit during the end below (it came back into the plug-in's event
// processing) goes on with the handlers registered before the one running:
// this one, registered just before it, gives the process its code.
extern "C" void exitDuringEnd() {
    if (ending.load()) {
        endWithOwnCode();
    }
}

// Registered once, when the first watch begins: the framework and its
// platform plug-in are loaded by then, so the exit handlers that run before
// this one are only those of what the run first used later.
extern "C" void exitWithBrokenConnection() {
    if (ending.load()) {
        endWithOwnCode();
    }
    if (!armed.load() || !onMainThread() || !x11ConnectionBroken()) {
        return;
    }
    ending.store(true);
    sayWhyItEnds(tr("与显示器的连接已断开"));
    if (endInOrder) {
        endInOrder();
    }
    endWithOwnCode();
}

} // namespace

DisplayConnectionLoss::DisplayConnectionLoss(std::function<void()> orderlyEnd) {
    static const bool exitHandlerSet =
        std::atexit(exitDuringEnd) == 0 && std::atexit(exitWithBrokenConnection) == 0;
    static_cast<void>(exitHandlerSet);
    endInOrder = std::move(orderlyEnd);
    armed.store(true);
}

DisplayConnectionLoss::~DisplayConnectionLoss() {
    armed.store(false);
    endInOrder = nullptr;
}

} // namespace tovrin::desktop
