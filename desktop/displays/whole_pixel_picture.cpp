/*
 * Decides whether a painter lays pixels one to one into a 32-bit raster QImage and, where it does,
 * replays a control's earlier paint instead of painting again. placeOf builds on wholePixelTarget
 * and adds the opacity, composition and clip checks. paintFromKept either copies the kept pixels
 * back or saves the background and notes the place, from which keep then reads the finished paint.
 * The noted place holds a bare pointer to the painter's image, so keep has to run while that image
 * still exists.
 */
#include "desktop/displays/whole_pixel_picture.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <cmath>
#include <cstring>

namespace tovrin::desktop {

// The tolerance absorbs floating-point error in products such as size times scale: 100 * 1.25 =
// 125 passes, 101 * 1.25 = 126.25 does not.
bool isWholePixel(double x) {
    return std::abs(x - std::round(x)) < 1e-9;
}

// Transform and clip are not looked at, so a caller that writes pixels directly has to work out
// position and limits itself. A shared image is refused because QImage copies its data before a
// write when another QImage holds it too.
QImage* ownPixelsOf(QPainter& painter) {
    QPaintEngine* const engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster || engine->paintDevice() == nullptr ||
        engine->paintDevice()->devType() != QInternal::Image || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return nullptr;
    }
    auto* const image = static_cast<QImage*>(engine->paintDevice());
    const QImage::Format format = image->format();
    if ((format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32) || !image->isDetached()) {
        return nullptr;
    }
    return image;
}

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
    // Types above TxScale rotate, shear or project. At ratio 1.5 a width of 34 gives 51 pixels and
    // is accepted, while 33 gives 49.5 and is refused.
    if (transform.type() > QTransform::TxScale || scale <= 0.0 || transform.m22() != scale ||
        scale != device->devicePixelRatio() || !isWholePixel(transform.dx()) ||
        !isWholePixel(transform.dy()) || !isWholePixel(logicalSize.width() * scale) ||
        !isWholePixel(logicalSize.height() * scale)) {
        return std::nullopt;
    }
    // Rounded, not truncated: a product a hair below 150 would otherwise lose a pixel.
    return WholePixelTarget{QSize(static_cast<int>(std::lround(logicalSize.width() * scale)),
                                  static_cast<int>(std::lround(logicalSize.height() * scale))),
                            scale};
}

// Where the control's pixels land: a raster image of 32-bit pixels at whole
// pixels, all of the control inside the image and inside the paint's clip,
// drawn at full opacity by plain source-over (as every fresh painter).
std::optional<KeptControlPaint::Place> KeptControlPaint::placeOf(const QPainter& painter, QSize logicalSize) {
    const std::optional<WholePixelTarget> target = wholePixelTarget(painter, logicalSize);
    if (!target || painter.hasClipping() || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return std::nullopt;
    }
    const QPaintEngine* engine = painter.paintEngine();
    const auto* device = static_cast<const QImage*>(engine->paintDevice());
    const QTransform transform = painter.deviceTransform();
    const QRect pixels(
        QPoint(static_cast<int>(std::lround(transform.dx())), static_cast<int>(std::lround(transform.dy()))),
        target->pixels);
    // The system clip is separate from the painter's own clipping tested above; an empty region
    // counts as no limit. A control drawn only in part must not be kept, as its copy would include
    // pixels it never painted.
    const QRegion clip = engine->systemClip();
    if (pixels.isEmpty() || !device->rect().contains(pixels) || (!clip.isEmpty() && !clip.contains(pixels))) {
        return std::nullopt;
    }
    return Place{device, pixels, target->devicePixelRatio};
}

bool KeptControlPaint::beneathIsKept(const Place& place) const {
    if (place.pixels != keptPixels_ || place.devicePixelRatio != keptRatio_ ||
        place.device->format() != beneath_.format()) {
        return false;
    }
    // Compared row by row because the device's rows are usually longer than the control's. With
    // left at 10 the comparison starts 40 bytes into the row. The format check above makes equal
    // bytes mean equal colours.
    const auto rowBytes = static_cast<std::size_t>(place.pixels.width()) * sizeof(QRgb);
    for (int row = 0; row < place.pixels.height(); ++row) {
        const uchar* there =
            place.device->constScanLine(place.pixels.top() + row) + place.pixels.left() * sizeof(QRgb);
        if (std::memcmp(there, beneath_.constScanLine(row), rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

bool KeptControlPaint::paintFromKept(QPainter& painter, QSize logicalSize, bool sameLook) {
    noted_ = placeOf(painter, logicalSize);
    if (!noted_) {
        forget();
        return false;
    }
    if (sameLook && !left_.isNull() && beneathIsKept(*noted_)) {
        // (the same format as the device's: a plain copy)
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, 0), left_);
        return true;
    }
    // The old picture goes before the fresh paint, so if keep never follows, the next call finds
    // nothing to put back. The background has to be copied now, before the control covers it.
    left_ = QImage();
    beneath_ = noted_->device->copy(noted_->pixels);
    return false;
}

void KeptControlPaint::keep() {
    if (!noted_) {
        return;
    }
    left_ = noted_->device->copy(noted_->pixels);
    // With the ratio set, a picture 150 pixels wide at 1.5 is drawn 100 logical units wide and so
    // fills the same device pixels again.
    left_.setDevicePixelRatio(noted_->devicePixelRatio);
    keptPixels_ = noted_->pixels;
    keptRatio_ = noted_->devicePixelRatio;
    noted_.reset();
}

// Clearing the noted place as well turns a following keep into a no-op, so a paint begun before
// the look changed is not kept. The old rectangle and ratio may stay, since a null left_ stops
// them from being used.
void KeptControlPaint::forget() {
    left_ = QImage();
    beneath_ = QImage();
    noted_.reset();
}

} // namespace tovrin::desktop
