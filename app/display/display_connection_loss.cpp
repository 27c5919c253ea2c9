#include "app/display/display_connection_loss.h"

#include "app/launch/exit_codes.h"
#include "app/launch/terminal_lines.h"
#include "core/translation.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>

namespace tovrin::desktop {

namespace {

QtMessageHandler messagesBeforeWatch = nullptr;
QLoggingCategory::CategoryFilter filterBeforeWatch = nullptr;
// The categories whose warnings the user's logging rules turned off: they
// still reach the watch, and go no further.
std::mutex quietedMutex;
std::set<std::string> quietedWarnings;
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

// The framework drops a warning of a category that the logging rules turn
// off before any handler sees it, the loss's among them; so every category
// keeps its warnings on, and the user's rule is kept by the watch instead.
void keepWarningsForTheWatch(QLoggingCategory* category) {
    // Not yet known while the filter is being installed: the categories
    // there have had the previous filter already.
    if (filterBeforeWatch != nullptr) {
        filterBeforeWatch(category);
    }
    if (!category->isWarningEnabled()) {
        category->setEnabled(QtWarningMsg, true);
        const std::lock_guard lock(quietedMutex);
        quietedWarnings.insert(category->categoryName());
    }
}

bool userQuieted(QtMsgType type, const QMessageLogContext& context) {
    if (type != QtWarningMsg) {
        return false;
    }
    const std::lock_guard lock(quietedMutex);
    return quietedWarnings.count(context.category != nullptr ? context.category : "default") != 0;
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
    if (!userQuieted(type, context)) {
        messagesBeforeWatch(type, context, text);
    }
}

} // namespace

DisplayConnectionLoss::DisplayConnectionLoss(std::function<void()> orderlyEnd) {
    static const bool exitHandlerSet = std::atexit(exitDuringLoss) == 0;
    static_cast<void>(exitHandlerSet);
    endInOrder = std::move(orderlyEnd);
    messagesBeforeWatch = qInstallMessageHandler(watchConnection);
    filterBeforeWatch = QLoggingCategory::installFilter(keepWarningsForTheWatch);
}

DisplayConnectionLoss::~DisplayConnectionLoss() {
    QLoggingCategory::installFilter(filterBeforeWatch);
    {
        const std::lock_guard lock(quietedMutex);
        quietedWarnings.clear();
    }
    qInstallMessageHandler(messagesBeforeWatch);
    endInOrder = nullptr;
}

} // namespace tovrin::desktop
