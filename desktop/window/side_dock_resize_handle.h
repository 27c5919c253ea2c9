#pragma once

// The drag handle in the narrow gap between a left or right dock and the
// window's central widget: dragging it changes the dock's width. It covers
// the standard dock separator with a wider, painted grip and re-places
// itself after the window, the central widget or the dock moves.

#include <QWidget>

#include <utility>

class QDockWidget;
class QMainWindow;
class QStackedWidget;

namespace tovrin::desktop {

class LayoutGeometryObserver;

class SideDockResizeHandle : public QWidget {
    Q_OBJECT

public:
    // A hidden child of window; workspaces' page changes re-place it.
    SideDockResizeHandle(QMainWindow* window, QDockWidget* dock, QStackedWidget* workspaces, const QString& objectName,
                         const QString& toolTip);
    ~SideDockResizeHandle() override;

    // The widest gap the handle covers; a dock further from the central
    // widget is not beside it.
    static constexpr int kWidestGap = 16;

    QDockWidget* dock() const { return dock_; }
    LayoutGeometryObserver* observer() const { return observer_; }
    bool isDragging() const { return dragging_; }

    // Puts the handle into the gap beside the dock, or hides it when there
    // is none of 1 to 16 px.
    void reposition();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The columns between the dock and the central widget, in window
    // coordinates (left and right edge); empty when the dock is in neither
    // side area.
    std::pair<int, int> gapColumns() const;

    QMainWindow* window_;
    QDockWidget* dock_;
    LayoutGeometryObserver* observer_ = nullptr;
    int widthAtPress_ = 0;
    Qt::DockWidgetArea areaAtPress_ = Qt::NoDockWidgetArea;
    int pressGlobalX_ = 0;
    bool dragging_ = false;
};

} // namespace tovrin::desktop
