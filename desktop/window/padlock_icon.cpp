/*
 * Paints a padlock into a pixmap, with a stroke and fill picked by the lock state and the current
 * theme. The colours are fixed at painting time, so a theme change needs a new pixmap or icon.
 */
#include "desktop/window/padlock_icon.h"

#include "desktop/displays/theme.h"

#include <QPainter>
#include <QPen>

namespace tovrin::desktop {

namespace {

constexpr int kDevicePixels = 36;
constexpr double kPixelRatio = 2.0;
constexpr double kPenWidth = 1.55;
// The shackle's left edge: centred on the body when closed, shifted right
// (its left leg out of the body) when open.
constexpr double kClosedShackleX = 6.0;
constexpr double kOpenShackleX = 9.0;

struct PadlockColours {
    QColor stroke;
    QColor fill;
};

PadlockColours padlockColours(bool locked) {
    if (isDarkTheme()) {
        return locked ? PadlockColours{QColor(0xf87171), QColor(0x471e24)}
                      : PadlockColours{QColor(0xa1a9b8), QColor(0x21252e)};
    }
    return locked ? PadlockColours{QColor(0xc93b3b), QColor(0xfde8eb)}
                  : PadlockColours{QColor(0x526783), QColor(0xf2f5fa)};
}

} // namespace

QPixmap layoutLockPixmap(bool locked) {
    QPixmap image(kDevicePixels, kDevicePixels);
    // Set before the painter starts, so the coordinates below run from 0 to 18 rather than to 36.
    image.setDevicePixelRatio(kPixelRatio);
    image.fill(Qt::transparent);

    const PadlockColours colours = padlockColours(locked);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colours.stroke, kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(colours.fill);
    painter.drawRoundedRect(QRectF(3.6, 8.2, 10.8, 7.6), 2.0, 2.0);

    painter.setBrush(Qt::NoBrush);
    // The body spans 3.6 to 14.4 with its centre at 9. The closed shackle covers 6 to 12, the open
    // one 9 to 15.
    const double shackleX = locked ? kClosedShackleX : kOpenShackleX;
    // Angles count in sixteenths of a degree, so this is the upper half of the ellipse.
    painter.drawArc(QRectF(shackleX, 2.6, 6.0, 10.6), 0, 180 * 16);
    painter.drawLine(QPointF(9.0, 11.1), QPointF(9.0, 13.3));
    // The painter is still in scope at the return, so it is ended here to release the image first.
    painter.end();
    return image;
}

QIcon layoutLockIcon(bool locked) {
    return QIcon(layoutLockPixmap(locked));
}

} // namespace tovrin::desktop
