// Switching the theme and the padlock icon of the layout lock.
#include "desktop/window/main_window.h"

#include "desktop/displays/theme.h"

namespace tovrin::desktop {

void MainWindow::applyTheme(bool dark, bool persist) {
    setTheme(dark ? Theme::Dark : Theme::Light, persist);
}

void MainWindow::updateLayoutLockIcon() {}

} // namespace tovrin::desktop
