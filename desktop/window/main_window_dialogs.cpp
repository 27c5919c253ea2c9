// The settings menu's dialogs and the folder of the session log.
#include "desktop/window/main_window.h"

#include "core/translation.h"
#include "desktop/window/about_dialog.h"
#include "desktop/window/language_dialog.h"

namespace tovrin::desktop {

void MainWindow::showLanguageDialog() {
    tovrin::desktop::showLanguageDialog(this);
}

void MainWindow::showAboutDialog() {
    tovrin::desktop::showAboutDialog(this, *controller_);
}

void MainWindow::openRuntimeLogFolder() {
    if (!tovrin::desktop::openRuntimeLogFolder(controller_->sessionLogPath(), urlOpener_)) {
        showStatusMessage(desktop::tr("无法打开运行日志文件夹"));
    }
}

} // namespace tovrin::desktop
