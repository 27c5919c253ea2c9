#pragma once

// Opening the folder of the session log in the desktop's file manager.

#include <QString>
#include <QUrl>

#include <functional>

namespace tovrin::desktop {

// Hands a URL to the desktop's default handler; false when it refused.
using UrlOpener = std::function<bool(const QUrl&)>;
// QDesktopServices::openUrl.
UrlOpener desktopUrlOpener();

// Opens the folder holding sessionLogPath as a local-file URL. False when
// there is no session log (an empty path) or the opener refused it.
bool openRuntimeLogFolder(const QString& sessionLogPath, const UrlOpener& opener);

} // namespace tovrin::desktop
