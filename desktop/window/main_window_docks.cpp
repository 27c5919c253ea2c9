// The docks' context menu.
#include "desktop/window/main_window.h"

#include <QMenu>

namespace tovrin::desktop {

QMenu* MainWindow::createPopupMenu() {
    return QMainWindow::createPopupMenu();
}

} // namespace tovrin::desktop
