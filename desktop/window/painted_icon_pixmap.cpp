/*
 * Runs an icon engine over a transparent pixmap, in device pixels because the scale is attached
 * only after painting.
 */
#include "desktop/window/painted_icon_pixmap.h"

#include <QIconEngine>
#include <QPainter>

namespace tovrin::desktop {

QPixmap paintedIconPixmap(QIconEngine& engine, const QSize& size, QIcon::Mode mode, QIcon::State state,
                          qreal scale) {
    QPixmap image(size);
    // An empty size gives a null pixmap, which cannot be painted on.
    if (image.isNull()) {
        return image;
    }
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        engine.paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    }
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace tovrin::desktop
