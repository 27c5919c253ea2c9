/*
 * While a PlatformStartWatch lives, Qt's messages pass through watchPlatformStart, which collects
 * the distinct qt.qpa ones and, on a fatal message, ends the process with one line giving them as
 * the reason. The state belongs to the whole file, so watches must not overlap.
 */
#include "app/display/platform_start_failure.h"

#include "app/launch/early_translation.h"
#include "app/launch/exit_codes.h"
#include "app/launch/terminal_lines.h"

#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace tovrin::desktop {

namespace {

QtMessageHandler messagesBeforeStart = nullptr;
QString chosenPlatform;
QStringList platformReasons;

void watchPlatformStart(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const char* category = context.category != nullptr ? context.category : "";
    if (type == QtFatalMsg) {
        const QString reasons =
            platformReasons.isEmpty() ? text.section(QLatin1Char('\n'), 0, 0) : platformReasons.join(QStringLiteral("; "));
        sayWhyItEnds(chosenPlatform.isEmpty()
                         ? trBeforeApplication("无法启动平台插件：%1").arg(reasons)
                         : trBeforeApplication("无法启动平台插件 %1：%2").arg(chosenPlatform, reasons));
        // _exit neither flushes the standard streams nor runs exit handlers, so buffered output
        // has to be written out first.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(kExitNoDisplay);
    }
    // Collected before the previous handler sees the message, so a reason is kept even if that
    // handler drops it.
    if (std::strncmp(category, "qt.qpa", 6) == 0 && !platformReasons.contains(text)) {
        platformReasons.append(text);
    }
    messagesBeforeStart(type, context, text);
}

} // namespace

PlatformStartWatch::PlatformStartWatch(const QString& platform) {
    chosenPlatform = platform.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM") : platform;
    platformReasons.clear();
    messagesBeforeStart = qInstallMessageHandler(watchPlatformStart);
}

PlatformStartWatch::~PlatformStartWatch() {
    qInstallMessageHandler(messagesBeforeStart);
}

} // namespace tovrin::desktop
