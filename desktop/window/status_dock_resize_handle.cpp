/*
 * Fills the gap between the central widget and the bottom dock with a draggable strip. Changes in
 * the watched widgets reach reposition() through the observer, while a drag calls it directly
 * after resizing the dock. The press records the cursor and the dock's height, and the moves
 * compute from those two values until the release, or until reposition() has to hide the handle.
 */
#include "desktop/window/status_dock_resize_handle.h"

#include "core/translation.h"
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

StatusDockResizeHandle::StatusDockResizeHandle(QMainWindow* window, QDockWidget* dock, QStackedWidget* workspaces,
                                               QWidget* livePlotArea, QWidget* liveSpectrum,
                                               QWidget* replayPlotArea, QWidget* replaySpectrum)
    : QWidget(window), window_(window), dock_(dock), livePlotArea_(livePlotArea), liveSpectrum_(liveSpectrum),
      replayPlotArea_(replayPlotArea), replaySpectrum_(replaySpectrum) {
    setObjectName(QStringLiteral("liveStatusResizeHandle"));
    // Makes Qt repaint the handle when the cursor enters or leaves, which the underMouse() test in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::SizeVerCursor);
    setToolTip(desktop::tr("拖动调整通道数值与状态的高度"));
    hide();

    observer_ = new LayoutGeometryObserver(this, [this] { reposition(); });
    observer_->watch(window_->centralWidget());
    observer_->watch(dock_);
    for (QWidget* reference : {livePlotArea_, liveSpectrum_, replayPlotArea_, replaySpectrum_}) {
        observer_->watch(reference);
    }
    connect(dock_, &QDockWidget::dockLocationChanged, observer_, &LayoutGeometryObserver::schedule);
    connect(dock_, &QDockWidget::visibilityChanged, observer_, &LayoutGeometryObserver::schedule);
    if (workspaces != nullptr) {
        // A page switch can change which reference widget is visible, and with it the place of the
        // grip.
        connect(workspaces, &QStackedWidget::currentChanged, observer_, &LayoutGeometryObserver::schedule);
    }
}

StatusDockResizeHandle::~StatusDockResizeHandle() = default;

void StatusDockResizeHandle::reposition() {
    const QWidget* central = window_->centralWidget();
    if (window_->isVisible() && central != nullptr && dock_->isVisible() && !dock_->isFloating() &&
        window_->dockWidgetArea(dock_) == Qt::BottomDockWidgetArea) {
        const QRect dockRect = dock_->geometry();
        // QRect::bottom() is the last row inside, hence the + 1. A central widget at y 0 with
        // height 600 gives top 600; with the dock at 606 the handle covers rows 600 to 605.
        const int top = central->geometry().bottom() + 1;
        if (top < dockRect.top()) {
            setGeometry(QRect(QPoint(dockRect.left(), top), QPoint(dockRect.right(), dockRect.top() - 1)));
            raise();
            show();
            // The grip may have moved although the handle's own geometry is unchanged, so a
            // repaint is asked for explicitly.
            update();
            return;
        }
        // A drag may close the gap for a moment; the handle keeps its grab.
        if (dragging_) {
            return;
        }
    }
    // Also ends a drag under way, for instance when the dock is floated or hidden: the release
    // then goes to the base class and dragFinished() is not emitted.
    dragging_ = false;
    hide();
}

QWidget* StatusDockResizeHandle::gripReference() const {
    for (QWidget* reference : {liveSpectrum_, livePlotArea_, replaySpectrum_, replayPlotArea_}) {
        if (reference != nullptr && reference->isVisible()) {
            return reference;
        }
    }
    return window_->centralWidget();
}

void StatusDockResizeHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Global, because the handle moves along with the dock's edge and a local y would shift under
    // the cursor.
    pressGlobalY_ = static_cast<int>(std::lround(event->globalPosition().y()));
    dragging_ = true;
    heightAtPress_ = dock_->height();
    event->accept();
    update();
}

void StatusDockResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !event->buttons().testFlag(Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int y = static_cast<int>(std::lround(event->globalPosition().y()));
    // Measured from the press, not from the last move, so a height the layout refuses adds no
    // drift. Pressed at y 700 with height 200, a move to 650 asks for 250; a move to 950 would
    // give -50 and is raised to 1.
    const int height = std::max(1, heightAtPress_ + pressGlobalY_ - y);
    window_->resizeDocks({dock_}, {height}, Qt::Vertical);
    reposition();
    event->accept();
}

void StatusDockResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    event->accept();
    update();
    // Comes after dragging_ is cleared, so a receiver already sees isDragging() as false.
    emit dragFinished();
}

void StatusDockResizeHandle::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), resizeHandleBackground());
    paintResizeGrip(painter, *this, gripReference(), underMouse() || dragging_);
}

} // namespace tovrin::desktop
