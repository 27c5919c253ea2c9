#include "desktop/displays/whole_pixel_picture.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <cmath>

namespace tovrin::desktop {

namespace {

bool isWholePixel(double x) {
    return std::abs(x - std::round(x)) < 1e-9;
}

} // namespace

std::optional<WholePixelTarget> wholePixelTarget(const QPainter& painter, QSize logicalSize) {
    const QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster || engine->paintDevice() == nullptr ||
        engine->paintDevice()->devType() != QInternal::Image) {
        return std::nullopt;
    }
    // The formats whose blending of a kept premultiplied picture is the
    // blending of the paint itself.
    const auto* device = static_cast<const QImage*>(engine->paintDevice());
    if (device->format() != QImage::Format_ARGB32_Premultiplied && device->format() != QImage::Format_RGB32) {
        return std::nullopt;
    }
    const QTransform transform = painter.deviceTransform();
    const double scale = transform.m11();
    if (transform.type() > QTransform::TxScale || scale <= 0.0 || transform.m22() != scale ||
        scale != device->devicePixelRatio() || !isWholePixel(transform.dx()) ||
        !isWholePixel(transform.dy()) || !isWholePixel(logicalSize.width() * scale) ||
        !isWholePixel(logicalSize.height() * scale)) {
        return std::nullopt;
    }
    return WholePixelTarget{QSize(static_cast<int>(std::lround(logicalSize.width() * scale)),
                                  static_cast<int>(std::lround(logicalSize.height() * scale))),
                            scale};
}

} // namespace tovrin::desktop
