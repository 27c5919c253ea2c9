#include "desktop/displays/exposed_fill.h"

#include "desktop/displays/whole_pixel_picture.h"

#include <QImage>
#include <QPaintEngine>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace tovrin::desktop {

namespace {

// The painter's own pixels (see ownPixelsOf), where storing an opaque colour
// is what filling through the painter gives, with no clip of the painter's
// own and at whole device pixels. A fill of many short rows (a frame's
// sides) then costs its stores instead of a call into the painter per row.
struct DirectFill {
    QImage* image = nullptr;
    int scale = 1;
    QPoint offset;
    QRegion clip; // device pixels that may be stored

    void fill(const QRect& area, QRgb colour) const {
        const QRect device(area.topLeft() * scale + offset, area.size() * scale);
        const auto stride = static_cast<std::ptrdiff_t>(image->bytesPerLine() / sizeof(std::uint32_t));
        auto* const pixels = reinterpret_cast<std::uint32_t*>(image->bits());
        for (const QRect& part : clip.intersected(device)) {
            std::uint32_t* row = pixels + part.top() * stride + part.left();
            for (int y = part.top(); y <= part.bottom(); ++y, row += stride) {
                std::fill_n(row, part.width(), colour);
            }
        }
    }
};

std::optional<DirectFill> directFill(QPainter& painter) {
    QImage* const image = ownPixelsOf(painter);
    if (image == nullptr || painter.hasClipping()) {
        return std::nullopt;
    }
    const QTransform transform = painter.deviceTransform();
    const double scale = transform.m11();
    if (transform.type() > QTransform::TxScale || transform.m22() != scale || scale < 1.0 ||
        !isWholePixel(scale) || !isWholePixel(transform.dx()) || !isWholePixel(transform.dy())) {
        return std::nullopt;
    }
    QRegion clip(image->rect());
    const QRegion system = painter.paintEngine()->systemClip();
    if (!system.isEmpty()) {
        clip &= system;
    }
    return DirectFill{
        image, static_cast<int>(std::lround(scale)),
        QPoint(static_cast<int>(std::lround(transform.dx())), static_cast<int>(std::lround(transform.dy()))),
        clip};
}

bool allOpaque(std::span<const ColourArea> areas) {
    return std::all_of(areas.begin(), areas.end(),
                       [](const ColourArea& area) { return area.colour.alpha() == 255; });
}

} // namespace

void fillExposed(QPainter& painter, const QRegion& exposed, std::span<const ColourArea> areas) {
    if (const std::optional<DirectFill> direct = directFill(painter); direct && allOpaque(areas)) {
        for (const QRect& shown : exposed) {
            for (const ColourArea& area : areas) {
                const QRect part = area.area & shown;
                if (!part.isEmpty()) {
                    direct->fill(part, area.colour.rgba());
                }
            }
        }
        return;
    }
    QRect within;
    for (const ColourArea& area : areas) {
        within |= area.area;
    }
    paintExposed(painter, exposed, within, [&](const QRect& shown) {
        for (const ColourArea& area : areas) {
            const QRect part = area.area & shown;
            if (!part.isEmpty()) {
                painter.fillRect(part, area.colour);
            }
        }
    });
}

} // namespace tovrin::desktop
