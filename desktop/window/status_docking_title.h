#pragma once

// The custom title bar "panelTitleBar" of the window's docks and the two
// painted icons of its buttons. The status dock's bar also draws the top of
// the rounded card its table sits in, inset like the page's plots.

#include <QPixmap>
#include <QWidget>

class QDockWidget;

namespace tovrin::desktop {

enum class DockTitleIconKind { Float, Close };

// A 14 x 14 px icon at device pixel ratio 2; devicesDock picks the colour of
// the navy device sidebar bar in the light theme.
QPixmap dockTitleIcon(DockTitleIconKind kind, bool devicesDock, bool dark);

class StatusDockTitle : public QWidget {
public:
    explicit StatusDockTitle(QDockWidget* dock);
    ~StatusDockTitle() override;

    QDockWidget* dock() const { return dock_; }

    // Never narrower than nothing nor lower than the fixed bar height.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QDockWidget* dock_;
};

} // namespace tovrin::desktop
