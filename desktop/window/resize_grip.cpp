/*
 * Picks grip and handle colours from the current theme on every call, and paints the horizontal
 * bar.
 */
#include "desktop/window/resize_grip.h"

#include "desktop/displays/theme.h"

#include <QPainter>
#include <QWidget>

namespace tovrin::desktop {

QColor resizeGripColour(bool active) {
    if (isDarkTheme()) {
        return QColor(active ? QStringLiteral("#f59e0b") : QStringLiteral("#4b5563"));
    }
    return QColor(active ? QStringLiteral("#8ca3c4") : QStringLiteral("#aebed2"));
}

QColor resizeHandleBackground() {
    return QColor(isDarkTheme() ? QStringLiteral("#111317") : QStringLiteral("#f2f5fa"));
}

void paintResizeGrip(QPainter& painter, const QWidget& target, const QWidget* reference, bool active) {
    const QWidget& centre = reference != nullptr ? *reference : target;
    // Going through global coordinates lets reference sit anywhere relative to target. With
    // reference 400 px wide and starting 50 px right of target, x is 200 + 50 = 250 and the bar
    // spans 234 to 266.
    const QPointF middle = centre.mapToGlobal(QPointF(centre.width() * 0.5, 0.0));
    const qreal x = target.mapFromGlobal(middle).x();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(resizeGripColour(active));
    painter.drawRoundedRect(QRectF(x - 16.0, target.height() * 0.5 - 1.0, 32.0, 2.0), 1.0, 1.0);
    painter.restore();
}

} // namespace tovrin::desktop
