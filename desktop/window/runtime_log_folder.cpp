#include "desktop/window/runtime_log_folder.h"

#include <QDesktopServices>

namespace tovrin::desktop {

UrlOpener desktopUrlOpener() {
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool openRuntimeLogFolder(const QString& /*sessionLogPath*/, const UrlOpener& /*opener*/) {
    return false;
}

} // namespace tovrin::desktop
