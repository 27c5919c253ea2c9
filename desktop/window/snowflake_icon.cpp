/*
 * Builds a six-pointed snowflake by drawing the same forked line three times around the centre.
 */
#include "desktop/window/snowflake_icon.h"

#include <QPainter>
#include <QPen>

namespace tovrin::desktop {

namespace {

// One arm pair through the centre with its two forks at each end.
void drawArms(QPainter& painter) {
    painter.drawLine(QPointF(0, -5.4), QPointF(0, 5.4));
    painter.drawLine(QPointF(-1.5, -3.7), QPointF(0, -2.5));
    painter.drawLine(QPointF(1.5, -3.7), QPointF(0, -2.5));
    painter.drawLine(QPointF(-1.5, 3.7), QPointF(0, 2.5));
    painter.drawLine(QPointF(1.5, 3.7), QPointF(0, 2.5));
}

} // namespace

QPixmap snowflakeIcon(const QColor& colour) {
    QPixmap image(28, 28);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.35, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // At pixel ratio 2 the painter works in 14 x 14 units, so this is the centre. Tips reach 5.4
    // plus half the pen, 6.075, within the 7 available.
    painter.translate(7, 7);
    for (int arm = 0; arm < 3; ++arm) {
        if (arm > 0) {
            // Rotations accumulate, giving 0, 60 and 120 degrees.
            painter.rotate(60);
        }
        drawArms(painter);
    }
    return image;
}

} // namespace tovrin::desktop
