#include "desktop/window/status_dock_resize_handle.h"

#include "core/translation.h"
#include "desktop/window/layout_geometry_observer.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QStackedWidget>

namespace tovrin::desktop {

StatusDockResizeHandle::StatusDockResizeHandle(QMainWindow* window, QDockWidget* dock, QStackedWidget* workspaces,
                                               QWidget* livePlotArea, QWidget* liveSpectrum,
                                               QWidget* replayPlotArea, QWidget* replaySpectrum)
    : QWidget(window), window_(window), dock_(dock), livePlotArea_(livePlotArea), liveSpectrum_(liveSpectrum),
      replayPlotArea_(replayPlotArea), replaySpectrum_(replaySpectrum) {
    setObjectName(QStringLiteral("liveStatusResizeHandle"));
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
    connect(workspaces, &QStackedWidget::currentChanged, observer_, &LayoutGeometryObserver::schedule);
}

StatusDockResizeHandle::~StatusDockResizeHandle() = default;

void StatusDockResizeHandle::reposition() {
    hide();
}

} // namespace tovrin::desktop
