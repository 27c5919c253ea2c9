// The status dock's placement manager and the docks' title bars.
#include "desktop/window/main_window.h"

#include "desktop/window/status_dock.h"
#include "desktop/window/status_docking.h"

#include <QBoxLayout>
#include <QPushButton>

#include <array>

namespace tovrin::desktop {

void MainWindow::attachStatusDocking() {
    if (parts_.channelStatusDock == nullptr) {
        return;
    }
    const std::array<QDockWidget*, 2> sideDocks{parts_.devicesDock, parts_.propertiesDock};
    statusDocking_ = std::make_unique<StatusDocking>(
        this, this, parts_.channelStatusDock,
        [this](const StatusDockPlacement& placement) { applyStatusDockPlacement(placement); }, sideDocks);

    // "exportCsv" sits in the status dock's title bar, after the title.
    if (parts_.statusDock != nullptr && parts_.statusDock->exportCsv() != nullptr) {
        auto* layout = qobject_cast<QBoxLayout*>(parts_.channelStatusDock->titleBarWidget()->layout());
        if (layout != nullptr) {
            layout->insertWidget(1, parts_.statusDock->exportCsv());
        }
    }
}

void MainWindow::setStatusDockingLocked(bool locked) {
    if (statusDocking_ != nullptr) {
        statusDocking_->setLayoutLocked(locked);
    }
}

} // namespace tovrin::desktop
