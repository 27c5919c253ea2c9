#include "app/display/platform_chatter_filter.h"

#include <QString>
#include <QtGlobal>

#include <cstring>

namespace tovrin::desktop {

namespace {

QtMessageHandler passedOn = nullptr;

bool isPlatformChatter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        return false;
    }
    const char* category = context.category != nullptr ? context.category : "";
    // The lost X link is said by the program in its own words.
    return std::strncmp(category, "qt.qpa", 6) == 0 || text.startsWith(QLatin1String("This plugin does not support")) ||
           text.startsWith(QLatin1String("The X11 connection broke"));
}

void dropPlatformChatter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!isPlatformChatter(type, context, text)) {
        passedOn(type, context, text);
    }
}

} // namespace

void filterPlatformChatter() {
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES") || qEnvironmentVariableIsSet("QT_DEBUG_PLUGINS")) {
        return;
    }
    passedOn = qInstallMessageHandler(dropPlatformChatter);
}

} // namespace tovrin::desktop
