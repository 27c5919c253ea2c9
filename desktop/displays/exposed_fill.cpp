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
    // (one logical pixel on whole device pixels: a whole scale and offset)
    const std::optional<WholePixelTarget> target = wholePixelTarget(painter, QSize(1, 1));
    if (image == nullptr || !target || painter.hasClipping()) {
        return std::nullopt;
    }
    const QTransform transform = painter.deviceTransform();
    QRegion clip(image->rect());
    const QRegion system = painter.paintEngine()->systemClip();
    if (!system.isEmpty()) {
        clip &= system;
    }
    return DirectFill{
        image, target->pixels.width(),
        QPoint(static_cast<int>(std::lround(transform.dx())), static_cast<int>(std::lround(transform.dy()))),
        clip};
}

bool allOpaque(std::span<const ColourArea> areas) {
    return std::all_of(areas.begin(), areas.end(),
                       [](const ColourArea& area) { return area.colour.alpha() == 255; });
}

// Calls fill(part, colour) for each area's part within shown.
template <typename Fill> void fillParts(const QRect& shown, std::span<const ColourArea> areas, Fill&& fill) {
    for (const ColourArea& area : areas) {
        const QRect part = area.area & shown;
        if (!part.isEmpty()) {
            fill(part, area.colour);
        }
    }
}

} // namespace

void fillExposed(QPainter& painter, const QRegion& exposed, std::span<const ColourArea> areas) {
    if (const std::optional<DirectFill> direct = allOpaque(areas) ? directFill(painter) : std::nullopt) {
        for (const QRect& shown : exposed) {
            fillParts(shown, areas,
                      [&](const QRect& part, const QColor& colour) { direct->fill(part, colour.rgba()); });
        }
        return;
    }
    QRect within;
    for (const ColourArea& area : areas) {
        within |= area.area;
    }
    paintExposed(painter, exposed, within, [&](const QRect& shown) {
        fillParts(shown, areas,
                  [&](const QRect& part, const QColor& colour) { painter.fillRect(part, colour); });
    });
}

} // namespace tovrin::desktop
