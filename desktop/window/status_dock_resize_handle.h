#pragma once

// The drag handle in the gap between the workspace and the channel status
// dock at the bottom: dragging it changes the dock's height. It watches the
// window's central widget, the dock and the plot and spectrum areas of both
// measurement pages, and re-places itself after any of them moves.

#include <QWidget>

class QDockWidget;
class QMainWindow;
class QStackedWidget;

namespace tovrin::desktop {

class LayoutGeometryObserver;

class StatusDockResizeHandle : public QWidget {
    Q_OBJECT

public:
    // The reference widgets: the live plot area (viewport of the live plot
    // deck's scroll area), the live spectrum panel, the replay plot area and
    // the replay spectrum panel.
    StatusDockResizeHandle(QMainWindow* window, QDockWidget* dock, QStackedWidget* workspaces, QWidget* livePlotArea,
                           QWidget* liveSpectrum, QWidget* replayPlotArea, QWidget* replaySpectrum);
    ~StatusDockResizeHandle() override;

    QDockWidget* dock() const { return dock_; }
    LayoutGeometryObserver* observer() const { return observer_; }
    bool isDragging() const { return dragging_; }

    // Puts the handle into the gap above the bottom-docked dock, or hides it
    // when the dock is elsewhere. Until the handle can be dragged it stays
    // hidden.
    void reposition();

    // The widget the grip is centred under: the first visible of the live
    // spectrum, the live plots, the replay spectrum and the replay plots,
    // else the window's central widget.
    QWidget* gripReference() const;

signals:
    // The user let go of the handle: the dock has the height they chose.
    void dragFinished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QMainWindow* window_;
    QDockWidget* dock_;
    QWidget* livePlotArea_;
    QWidget* liveSpectrum_;
    QWidget* replayPlotArea_;
    QWidget* replaySpectrum_;
    LayoutGeometryObserver* observer_ = nullptr;
    int heightAtPress_ = 0;
    int pressGlobalY_ = 0;
    bool dragging_ = false;
};

} // namespace tovrin::desktop
