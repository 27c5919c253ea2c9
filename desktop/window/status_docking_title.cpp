/*
 * Paints the dock title button icons and the status dock's card top with QPainter. An icon is a
 * finished pixmap in the colours chosen by its caller's dark flag, so it has to be made again
 * after a theme change. The bar instead reads the theme and the dock's name and inset properties
 * on each paint, so there a repaint is enough.
 */
#include "desktop/window/status_docking_title.h"

#include "desktop/displays/theme.h"

#include <QDockWidget>
#include <QPainter>

#include <algorithm>

namespace tovrin::desktop {

namespace {

// The inset the live-view wiring gives the status card, 16 px until it has.
int insetProperty(const QDockWidget& dock, const char* name) {
    // A stored 0 converts with ok set and stays 0; a missing or non-numeric property falls back.
    bool ok = false;
    const int inset = dock.property(name).toInt(&ok);
    return ok ? inset : 16;
}

QColor dockTitleIconColour(bool devicesDock, bool dark) {
    if (dark) {
        return QColor(QStringLiteral("#a1a9b8"));
    }
    return QColor(devicesDock ? QStringLiteral("#c8d9f0") : QStringLiteral("#52627b"));
}

} // namespace

QPixmap dockTitleIcon(DockTitleIconKind kind, bool devicesDock, bool dark) {
    QPixmap pixmap(28, 28);
    // Set before the painter opens, so drawing uses logical coordinates from 0 to 14: x = 10.7
    // lands at device pixel 21.4.
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    QPen pen(dockTitleIconColour(devicesDock, dark), kind == DockTitleIconKind::Close ? 1.55 : 1.4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    if (kind == DockTitleIconKind::Close) {
        painter.drawLine(QPointF(3.3, 3.3), QPointF(10.7, 10.7));
        painter.drawLine(QPointF(10.7, 3.3), QPointF(3.3, 10.7));
    } else {
        painter.drawRoundedRect(QRectF(2.2, 4.7, 7.2, 7.1), 1.4, 1.4);
        painter.drawLine(QPointF(4.8, 2.3), QPointF(10.8, 2.3));
        painter.drawLine(QPointF(11.7, 3.2), QPointF(11.7, 9.2));
        // The quarter circle runs from (11.7, 3.2) up to (10.8, 2.3), joining the ends of the two
        // lines above.
        painter.drawArc(QRectF(9.9, 2.3, 1.8, 1.8), 0, 90 * 16); // angles in 1/16 degree
    }
    return pixmap;
}

StatusDockTitle::StatusDockTitle(QDockWidget* dock) : dock_(dock) {
    setObjectName(QStringLiteral("panelTitleBar"));
    // The style sheet's bar colour is painted behind the custom painting.
    setAttribute(Qt::WA_StyledBackground);
}

StatusDockTitle::~StatusDockTitle() = default;

QSize StatusDockTitle::sizeHint() const {
    const QSize base = QWidget::sizeHint();
    // Without a layout the base hint is -1 x -1, which becomes 0 x minimumHeight().
    return {std::max(0, base.width()), std::max(base.height(), minimumHeight())};
}

QSize StatusDockTitle::minimumSizeHint() const {
    const QSize base = QWidget::minimumSizeHint();
    return {std::max(0, base.width()), std::max(base.height(), minimumHeight())};
}

void StatusDockTitle::paintEvent(QPaintEvent* /*event*/) {
    // Other docks keep just the style sheet's background.
    if (dock_->objectName() != QLatin1String("channelStatusDock")) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDarkTheme() ? QColor(QStringLiteral("#191c22")) : QColor(Qt::white));
    const int left = insetProperty(*dock_, "contentLeftInset");
    const int right = insetProperty(*dock_, "contentRightInset");
    // Only the top corners show: the rest runs below the bar.
    painter.drawRoundedRect(QRectF(left, 0, width() - left - right, height() + 12), 12.0, 12.0);
}

} // namespace tovrin::desktop
