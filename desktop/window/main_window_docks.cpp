// The docks' context menu.
#include "desktop/window/main_window.h"

#include "desktop/window/window_menus.h"

#include <QMenu>

namespace tovrin::desktop {

// Returns the panels menu from menus_ for a right-click on a dock, or Qt's own menu while menus_
// is null.
QMenu* MainWindow::createPopupMenu() {
    if (menus_ == nullptr) {
        return QMainWindow::createPopupMenu();
    }
    return menus_->createPanelsContextMenu(this);
}

} // namespace tovrin::desktop
