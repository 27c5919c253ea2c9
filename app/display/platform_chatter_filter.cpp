#include "app/display/platform_chatter_filter.h"

#include <QString>
#include <QtGlobal>

#include <cstring>

namespace tovrin::desktop {

namespace {

QtMessageHandler passedOn = nullptr;
// Qt's messages were asked for: only the lost X link is held back.
bool qtMessagesAskedFor = false;

bool isPlatformChatter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        return false;
    }
    // The lost X link is said by the program in its own words.
    if (text.startsWith(QLatin1String("The X11 connection broke"))) {
        return true;
    }
    const char* category = context.category != nullptr ? context.category : "";
    return !qtMessagesAskedFor && (std::strncmp(category, "qt.qpa", 6) == 0 ||
                                   text.startsWith(QLatin1String("This plugin does not support")));
}

void dropPlatformChatter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!isPlatformChatter(type, context, text)) {
        passedOn(type, context, text);
    }
}

} // namespace

void filterPlatformChatter() {
    qtMessagesAskedFor =
        qEnvironmentVariableIsSet("QT_LOGGING_RULES") || qEnvironmentVariableIsSet("QT_DEBUG_PLUGINS");
    passedOn = qInstallMessageHandler(dropPlatformChatter);
}

} // namespace tovrin::desktop
