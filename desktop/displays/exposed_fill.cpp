#include "desktop/displays/exposed_fill.h"

#include <QImage>
#include <QPaintEngine>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace tovrin::desktop {

namespace {

// The painter's own pixels, where storing an opaque colour there is what
// filling through the painter gives: a raster engine on an image of 32-bit
// premultiplied (or opaque) pixels held by nobody else, at full opacity by
// plain source-over, no clip of the painter's own and whole device pixels.
// A fill of many short rows (a frame's sides) then costs its stores instead
// of a call into the painter per row.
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

bool isWhole(double x) {
    return std::abs(x - std::round(x)) < 1e-9;
}

std::optional<DirectFill> directFill(QPainter& painter) {
    QPaintEngine* const engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster || engine->paintDevice() == nullptr ||
        engine->paintDevice()->devType() != QInternal::Image || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.hasClipping()) {
        return std::nullopt;
    }
    auto* const image = static_cast<QImage*>(engine->paintDevice());
    const QImage::Format format = image->format();
    if ((format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32) || !image->isDetached()) {
        return std::nullopt;
    }
    const QTransform transform = painter.deviceTransform();
    const double scale = transform.m11();
    if (transform.type() > QTransform::TxScale || transform.m22() != scale || scale < 1.0 || !isWhole(scale) ||
        !isWhole(transform.dx()) || !isWhole(transform.dy())) {
        return std::nullopt;
    }
    QRegion clip(image->rect());
    const QRegion system = engine->systemClip();
    if (!system.isEmpty()) {
        clip &= system;
    }
    return DirectFill{image, static_cast<int>(std::lround(scale)),
                      QPoint(static_cast<int>(std::lround(transform.dx())),
                             static_cast<int>(std::lround(transform.dy()))),
                      clip};
}

bool allOpaque(std::span<const ColourArea> areas) {
    return std::all_of(areas.begin(), areas.end(), [](const ColourArea& area) { return area.colour.alpha() == 255; });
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
