// Which placement a drop point chooses, and what each placement means for
// the docks, computed from the docks as they were when the drag began.
#include "desktop/window/status_docking.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>

namespace tovrin::desktop {

namespace {

// How far from the bottom limit a drop chooses each placement.
constexpr int kFullWidthBand = 40;
constexpr int kMiddleBand = 120;
// How far outside the window a drop still counts: beside it and below it.
constexpr int kReachBeside = 12;
constexpr int kReachBelow = 24;
// The preview takes half the height above the bottom limit, at most this.
constexpr int kMostTargetHeight = 200;
// The widths a side dock found at the bottom gets in its new side area.
constexpr int kLeftReserveFromBottom = 236;
constexpr int kRightReserveFromBottom = 250;

QRect rectInWindow(const QWidget& widget, const QMainWindow& window) {
    return {window.mapFromGlobal(widget.mapToGlobal(QPoint(0, 0))), widget.size()};
}

} // namespace

int StatusDocking::bottomLimit() const {
    // The window's own status bar only: asking the window would create one.
    const auto* bar = window_->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (bar != nullptr && bar->isVisibleTo(window_)) {
        return bar->geometry().top() - 1;
    }
    return window_->height() - 1;
}

void StatusDocking::captureDockGeometry() {
    windowWidthAtPress_ = window_->width();
    const QList<QDockWidget*> tabbedWithStatus = window_->tabifiedDockWidgets(statusDock_);
    for (DockTitleEntry& entry : entries_) {
        entry.areaAtPress = window_->dockWidgetArea(entry.dock);
        entry.considered = entry.dock != statusDock_ && !entry.dock->isFloating() &&
                           entry.dock->toggleViewAction()->isChecked();
        // A dock behind the status dock's tab has no geometry of its own.
        const QWidget& shown = tabbedWithStatus.contains(entry.dock) ? *statusDock_ : *entry.dock;
        entry.geometryAtPress = rectInWindow(shown, *window_);
    }
}

StatusDockPlacement StatusDocking::placementFor(StatusDockPlacementCode code) const {
    StatusDockPlacement placement;
    placement.fullWidth = code == StatusDockPlacementCode::FullWidth;
    const int bottom = bottomLimit();
    const int height = std::min((bottom + 1) / 2, kMostTargetHeight);
    placement.targetRect = QRect(QPoint(0, bottom + 1 - height), QPoint(window_->width() - 1, bottom));
    const int separator = window_->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, window_);

    for (const DockTitleEntry& entry : entries_) {
        if (!entry.considered || entry.areaAtPress == Qt::NoDockWidgetArea) {
            continue;
        }
        Qt::DockWidgetArea area = entry.areaAtPress;
        switch (area) {
        case Qt::LeftDockWidgetArea:
            placement.leftReserve = std::max(placement.leftReserve, entry.geometryAtPress.right() + 1);
            break;
        case Qt::RightDockWidgetArea:
            placement.rightReserve =
                std::max(placement.rightReserve, windowWidthAtPress_ - entry.geometryAtPress.left());
            break;
        case Qt::BottomDockWidgetArea:
            // The bottom is the status dock's: a side dock there moves aside.
            if (entry.dock->objectName() == QLatin1String("devicesDock")) {
                area = Qt::LeftDockWidgetArea;
                placement.leftReserve = std::max(placement.leftReserve, kLeftReserveFromBottom);
            } else {
                area = Qt::RightDockWidgetArea;
                placement.rightReserve = std::max(placement.rightReserve, kRightReserveFromBottom);
            }
            break;
        default:
            break;
        }
        placement.dockAreas.push_back({entry.dock, area});
    }

    if (!placement.fullWidth) {
        if (placement.leftReserve > 0) {
            placement.targetRect.setLeft(placement.leftReserve + separator);
        }
        if (placement.rightReserve > 0) {
            placement.targetRect.setRight(window_->width() - 1 - separator - placement.rightReserve);
        }
    }
    return placement;
}

StatusDockPlacementCode StatusDocking::placementAt(QPoint globalPos) const {
    const QPoint point = window_->mapFromGlobal(globalPos);
    const QRect reach(QPoint(-kReachBeside, 0),
                      QPoint(window_->width() - 1 + kReachBeside, window_->height() - 1 + kReachBelow));
    if (!reach.contains(point)) {
        return StatusDockPlacementCode::None;
    }
    const int bottom = bottomLimit();
    if (point.y() >= bottom - kFullWidthBand) {
        return StatusDockPlacementCode::FullWidth;
    }
    if (point.y() >= bottom - kMiddleBand) {
        const QRect middle = placementFor(StatusDockPlacementCode::BetweenSideDocks).targetRect;
        if (point.x() >= middle.left() && point.x() <= middle.right()) {
            return StatusDockPlacementCode::BetweenSideDocks;
        }
    }
    return StatusDockPlacementCode::None;
}

} // namespace tovrin::desktop
