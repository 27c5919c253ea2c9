// Which workspace is shown, and the selection made in a channel table.
#include "desktop/window/main_window.h"

#include <QStackedWidget>

namespace tovrin::desktop {

void MainWindow::showTabPage(int tab) {
    const int page = pageOfTab(tab);
    if (page >= 0 && parts_.workspaces != nullptr) {
        parts_.workspaces->setCurrentIndex(page);
    }
}

void MainWindow::workspacePageChanged(int /*page*/) {}

void MainWindow::tableCurrentRowChanged(QTableView* /*view*/, const QModelIndex& /*current*/,
                                        const QModelIndex& /*previous*/) {}

} // namespace tovrin::desktop
