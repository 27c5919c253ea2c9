#pragma once

// Painting only where a paint exposes a widget, one exposed rectangle at a
// time. Qt clips a paint to its exposed region. Under a region of several
// rectangles a fill is cut into spans row by row and an image is drawn as a
// patterned fill; clipped to one rectangle a fill is a plain run of pixels
// per row and an image a plain blend.

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <span>

namespace tovrin::desktop {

// Calls paint(shown) for each rectangle shown of exposed (a region of the
// painter's widget) that meets within, with the painter clipped to shown.
template <typename Paint>
void paintExposed(QPainter& painter, const QRegion& exposed, const QRect& within, Paint&& paint) {
    painter.save();
    for (const QRect& shown : exposed) {
        if (shown.intersects(within)) {
            painter.setClipRect(shown);
            paint(shown);
        }
    }
    painter.restore();
}

struct ColourArea {
    QRect area;
    QColor colour;
};

// Fills each area in its colour where exposed shows it.
void fillExposed(QPainter& painter, const QRegion& exposed, std::span<const ColourArea> areas);

} // namespace tovrin::desktop
