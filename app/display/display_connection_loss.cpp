#include "app/display/display_connection_loss.h"

#include "app/launch/exit_codes.h"
#include "app/launch/terminal_lines.h"
#include "core/translation.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tovrin::desktop {

namespace {

QtMessageHandler messagesBeforeWatch = nullptr;
std::function<void()> endInOrder;
std::atomic<bool> ending{false};

[[noreturn]] void endWithOwnCode() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(kExitDisplayLost);
}

// Registered once; only acts while the loss is being handled.
extern "C" void exitDuringLoss() {
    if (ending.load()) {
        endWithOwnCode();
    }
}

bool onMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

void watchConnection(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.startsWith(QLatin1String("The X11 connection broke")) && onMainThread()) {
        if (ending.exchange(true)) {
            return; // the end under way came back into the event processing
        }
        sayWhyItEnds(tr("与显示器的连接已断开"));
        if (endInOrder) {
            endInOrder();
        }
        endWithOwnCode();
    }
    messagesBeforeWatch(type, context, text);
}

} // namespace

DisplayConnectionLoss::DisplayConnectionLoss(std::function<void()> orderlyEnd) {
    static const bool exitHandlerSet = std::atexit(exitDuringLoss) == 0;
    static_cast<void>(exitHandlerSet);
    endInOrder = std::move(orderlyEnd);
    messagesBeforeWatch = qInstallMessageHandler(watchConnection);
}

DisplayConnectionLoss::~DisplayConnectionLoss() {
    qInstallMessageHandler(messagesBeforeWatch);
    endInOrder = nullptr;
}

} // namespace tovrin::desktop
