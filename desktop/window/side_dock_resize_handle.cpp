/*
 * Keeps a handle widget over the gap between a dock and the central widget, and turns a
 * left-button drag on it into a new dock width. Layout changes reported through the observer and
 * each drag step lead to reposition(), which measures the gap and places, keeps or hides the
 * handle. A press stores the pointer position, dock width and dock side; moves work from those
 * stored values until the release.
 */
#include "desktop/window/side_dock_resize_handle.h"

#include "desktop/window/layout_geometry_observer.h"
#include "desktop/window/resize_grip.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

SideDockResizeHandle::SideDockResizeHandle(QMainWindow* window, QDockWidget* dock, QStackedWidget* workspaces,
                                           const QString& objectName, const QString& toolTip)
    : QWidget(window), window_(window), dock_(dock) {
    setObjectName(objectName);
    setToolTip(toolTip);
    // Makes Qt repaint the handle when the pointer enters or leaves, which the hover colour in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::SizeHorCursor);
    hide();

    observer_ = new LayoutGeometryObserver(this, [this] { reposition(); });
    observer_->watch(window_);
    observer_->watch(window_->centralWidget());
    observer_->watch(dock_);
    connect(dock_, &QDockWidget::dockLocationChanged, observer_, &LayoutGeometryObserver::schedule);
    connect(dock_, &QDockWidget::visibilityChanged, observer_, &LayoutGeometryObserver::schedule);
    if (workspaces != nullptr) {
        connect(workspaces, &QStackedWidget::currentChanged, observer_, &LayoutGeometryObserver::schedule);
    }
}

SideDockResizeHandle::~SideDockResizeHandle() = default;

std::pair<int, int> SideDockResizeHandle::gapColumns() const {
    const QRect central = window_->centralWidget()->geometry();
    const QRect dock = dock_->geometry();
    switch (window_->dockWidgetArea(dock_)) {
    case Qt::RightDockWidgetArea:
        // QRect::right() is the last column inside the rectangle, hence the steps of one. A
        // central widget ending at column 799 and a dock starting at 806 give {800, 805}, a gap 6
        // px wide.
        return {central.right() + 1, dock.left() - 1};
    case Qt::LeftDockWidgetArea:
        return {dock.right() + 1, central.left() - 1};
    default:
        // Yields a width of -1 - 0 + 1 = 0, which reposition() rejects.
        return {0, -1};
    }
}

void SideDockResizeHandle::reposition() {
    // The null check has to come before gapColumns(), which dereferences the central widget.
    if (window_->isVisible() && window_->centralWidget() != nullptr && dock_->isVisible() && !dock_->isFloating()) {
        const auto [left, right] = gapColumns();
        const int width = right - left + 1;
        if (width >= 1 && width <= kWidestGap) {
            const QRect dock = dock_->geometry();
            setGeometry(QRect(QPoint(left, dock.top()), QPoint(right, dock.bottom())));
            raise();
            show();
            update();
            return;
        }
        // The gap may open wide or close for a moment while dragging; the
        // handle keeps its grab until the release.
        if (dragging_) {
            return;
        }
    }
    // A dock that is hidden or floated in mid-drag also ends up here, so further moves are ignored
    // until the next press.
    dragging_ = false;
    hide();
}

void SideDockResizeHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Global coordinates, because the handle itself travels during the drag and local positions
    // would shift with it.
    pressGlobalX_ = static_cast<int>(std::lround(event->globalPosition().x()));
    dragging_ = true;
    widthAtPress_ = dock_->width();
    areaAtPress_ = window_->dockWidgetArea(dock_);
    event->accept();
    update();
}

void SideDockResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !event->buttons().testFlag(Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int x = static_cast<int>(std::lround(event->globalPosition().x()));
    // A left dock widens towards the right, a right dock towards the left.
    const int moved = areaAtPress_ == Qt::LeftDockWidgetArea ? x - pressGlobalX_ : pressGlobalX_ - x;
    // The width is always derived from the press, so steps do not add up rounding or clamping
    // errors. A right dock 300 px wide, pressed at x 900 and dragged to 880, is asked for 300 + 20
    // = 320. The request never drops below 1.
    window_->resizeDocks({dock_}, {std::max(1, widthAtPress_ + moved)}, Qt::Horizontal);
    reposition();
    event->accept();
}

void SideDockResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    event->accept();
    // The grip colour depends on dragging_, so it needs a repaint here.
    update();
}

void SideDockResizeHandle::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), resizeHandleBackground());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(resizeGripColour(underMouse() || dragging_));
    painter.drawRoundedRect(QRectF(width() * 0.5 - 1.0, height() * 0.5 - 16.0, 2.0, 32.0), 1.0, 1.0);
}

} // namespace tovrin::desktop
