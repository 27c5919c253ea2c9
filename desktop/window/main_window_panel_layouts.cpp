// The dock layouts: the default arrangement, the three presets, the two
// status-panel placements and focus mode.
//
// The default (恢复默认布局) gives both bottom corners to the bottom area, so
// that the status dock runs under the side docks; a first start without a
// stored layout instead takes the corners from the stored full-width flag
// (main_window_layout_persistence.cpp).
#include "desktop/window/main_window.h"
#include "desktop/window/properties_dock_fold.h"

#include "desktop/window/status_docking.h"
#include "desktop/window/window_menus.h"

#include <QAction>
#include <QDockWidget>

namespace tovrin::desktop {

namespace {

constexpr int kDefaultDevicesWidth = 236;
constexpr int kDefaultPropertiesWidth = 250;
constexpr int kDefaultStatusHeight = 200;

// Preset 0: properties over status on the right.
constexpr int kStackedPropertiesHeight = 300;
constexpr int kStackedStatusHeight = 200;
// Preset 1: properties beside status at the bottom.
constexpr int kSideBySidePropertiesWidth = 320;
constexpr int kSideBySideStatusWidth = 600;
constexpr int kSideBySideHeight = 220;

// A dock that is a window of its own or sits in another window.
bool isOutOfPlace(QDockWidget* dock, const QMainWindow& window, Qt::DockWidgetArea wanted) {
    return dock->isFloating() || dock->window() != &window || window.dockWidgetArea(dock) != wanted;
}

} // namespace

void MainWindow::restoreDefaultLayout() {
    QDockWidget* devices = parts_.devicesDock;
    QDockWidget* properties = parts_.propertiesDock;
    QDockWidget* status = parts_.channelStatusDock;
    if (devices == nullptr || properties == nullptr || status == nullptr) {
        return;
    }
    setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);
    setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
    for (QDockWidget* dock : {devices, properties, status}) {
        dock->setFloating(false);
        removeDockWidget(dock);
    }
    addDockWidget(Qt::LeftDockWidgetArea, devices);
    addDockWidget(Qt::RightDockWidgetArea, properties);
    addDockWidget(Qt::BottomDockWidgetArea, status);
    for (QDockWidget* dock : {devices, properties, status}) {
        dock->show();
    }
    resizeDocks({devices, properties}, {kDefaultDevicesWidth, kDefaultPropertiesWidth}, Qt::Horizontal);
    resizeDocks({status}, {kDefaultStatusHeight}, Qt::Vertical);
}

void MainWindow::applyPanelLayout(int preset) {
    restoreDefaultLayout();
    QDockWidget* properties = parts_.propertiesDock;
    QDockWidget* status = parts_.channelStatusDock;
    if (properties == nullptr || status == nullptr) {
        return;
    }
    switch (preset) {
    case 0:
        addDockWidget(Qt::RightDockWidgetArea, status);
        splitDockWidget(properties, status, Qt::Vertical);
        resizeDocks({properties, status}, {kStackedPropertiesHeight, kStackedStatusHeight}, Qt::Vertical);
        break;
    case 1:
        setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
        setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
        addDockWidget(Qt::BottomDockWidgetArea, properties);
        splitDockWidget(properties, status, Qt::Horizontal);
        resizeDocks({properties, status}, {kSideBySidePropertiesWidth, kSideBySideStatusWidth}, Qt::Horizontal);
        resizeDocks({properties}, {kSideBySideHeight}, Qt::Vertical);
        break;
    default:
        addDockWidget(Qt::RightDockWidgetArea, status);
        tabifyDockWidget(properties, status);
        status->raise();
        break;
    }
}

void MainWindow::setStatusPanelFullWidth(bool fullWidth) {
    if (statusDocking_ == nullptr) {
        return;
    }
    statusDocking_->captureDockGeometry();
    applyStatusDockPlacement(statusDocking_->placementFor(fullWidth ? StatusDockPlacementCode::FullWidth
                                                                    : StatusDockPlacementCode::BetweenSideDocks));
}

void MainWindow::applyStatusDockPlacement(const StatusDockPlacement& placement) {
    QDockWidget* status = parts_.channelStatusDock;
    if (status == nullptr) {
        return;
    }
    for (const StatusDockPlacement::DockArea& entry : placement.dockAreas) {
        QDockWidget* dock = entry.dock;
        if (dock == nullptr || !isOutOfPlace(dock, *this, entry.area)) {
            continue;
        }
        dock->setFloating(false);
        addDockWidget(entry.area, dock);
        dock->show();
        dock->raise();
        if (entry.area == Qt::LeftDockWidgetArea) {
            resizeDocks({dock}, {placement.leftReserve}, Qt::Horizontal);
        } else if (entry.area == Qt::RightDockWidgetArea) {
            resizeDocks({dock}, {placement.rightReserve}, Qt::Horizontal);
        }
    }
    status->setFloating(false);
    removeDockWidget(status);
    setCorner(Qt::BottomLeftCorner, placement.fullWidth ? Qt::BottomDockWidgetArea : Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomRightCorner, placement.fullWidth ? Qt::BottomDockWidgetArea : Qt::RightDockWidgetArea);
    addDockWidget(Qt::BottomDockWidgetArea, status);
    status->show();
    resizeDocks({status}, {placement.targetRect.height()}, Qt::Vertical);
}

void MainWindow::syncStatusPanelMenu() {
    QDockWidget* status = parts_.channelStatusDock;
    if (menus_ == nullptr || status == nullptr) {
        return;
    }
    const bool atBottom = !status->isFloating() && dockWidgetArea(status) == Qt::BottomDockWidgetArea;
    const bool fullWidth = corner(Qt::BottomLeftCorner) == Qt::BottomDockWidgetArea &&
                           corner(Qt::BottomRightCorner) == Qt::BottomDockWidgetArea;
    // The group is exclusive for the user's clicks only: both may be
    // unchecked from here while the dock is elsewhere.
    menus_->statusPanelFullWidth()->setChecked(fullWidth && atBottom);
    menus_->statusPanelMiddleOnly()->setChecked(!fullWidth && atBottom);
}

void MainWindow::setFocusMode(bool on) {
    // From now on the docks are hidden or shown for the user, not for the
    // window's width: a window widened in focus mode stays focused.
    propertiesDockFold_->leaveToUser();
    for (QDockWidget* dock : {parts_.devicesDock, parts_.propertiesDock, parts_.channelStatusDock}) {
        if (dock != nullptr) {
            dock->setVisible(!on);
        }
    }
}

} // namespace tovrin::desktop
