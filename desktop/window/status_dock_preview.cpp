/*
 * Draws a rounded frame with a faint fill across its whole area. Both colours are worked out at
 * paint time, so a theme change needs just a repaint.
 */
#include "desktop/window/status_dock_preview.h"

#include "desktop/displays/theme.h"

#include <QMainWindow>
#include <QPainter>

namespace tovrin::desktop {

StatusDockPreview::StatusDockPreview(QMainWindow* window) : QFrame(window) {
    setObjectName(QStringLiteral("statusDockPreview"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide keeps this child hidden when the window itself is shown.
    hide();
}

StatusDockPreview::~StatusDockPreview() = default;

QColor StatusDockPreview::outlineColour() {
    return isDarkTheme() ? QColor(245, 158, 11) : QColor(47, 97, 232);
}

QColor StatusDockPreview::fillColour() {
    QColor fill = outlineColour();
    fill.setAlpha(isDarkTheme() ? 28 : 24);
    return fill;
}

void StatusDockPreview::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outlineColour(), 2.0));
    painter.setBrush(fillColour());
    // Half of the 2 px pen falls outside the path, so the 1 px inset keeps the stroke inside the
    // widget.
    painter.drawRoundedRect(QRectF(1.0, 1.0, width() - 2.0, height() - 2.0), 4.0, 4.0);
}

} // namespace tovrin::desktop
