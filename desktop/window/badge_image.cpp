/*
 * Paints a white rounded tile on a transparent square and centres the scaled symbol on it.
 */
#include "desktop/window/badge_image.h"

#include <QPainter>

#include <cmath>

namespace tovrin::desktop {

QImage badgeImage(const QImage& source, int size) {
    QImage badge(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the margin must be cleared first.
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const double n = size;
    // At size 100 the tile runs from 10 to 90 with corners of 18, the symbol's box is 52 x 72, and
    // a square source becomes 52 x 52 at (24, 24).
    painter.drawRoundedRect(QRectF(0.1 * n, 0.1 * n, 0.8 * n, 0.8 * n), 0.18 * n, 0.18 * n);
    if (!source.isNull()) {
        // std::lround rounds halves away from zero.
        const QSize box(static_cast<int>(std::lround(0.52 * n)), static_cast<int>(std::lround(0.72 * n)));
        const QImage symbol = source.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(QPoint((size - symbol.width()) / 2, (size - symbol.height()) / 2), symbol);
    }
    return badge;
}

} // namespace tovrin::desktop
