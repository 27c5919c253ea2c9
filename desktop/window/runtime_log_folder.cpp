/*
 * Turns the path of a session log into the URL of its directory and hands that to whichever opener
 * the caller supplies.
 */
#include "desktop/window/runtime_log_folder.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace tovrin::desktop {

UrlOpener desktopUrlOpener() {
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool openRuntimeLogFolder(const QString& sessionLogPath, const UrlOpener& opener) {
    if (sessionLogPath.isEmpty() || !opener) {
        return false;
    }
    return opener(QUrl::fromLocalFile(QFileInfo(sessionLogPath).absolutePath()));
}

} // namespace tovrin::desktop
