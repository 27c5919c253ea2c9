// The fixed part of the Waveform's paint: the widget and plot backgrounds,
// the value grid and the value labels. A live repaint shows the same part
// again and again while only the curves move, so the last one drawn is kept
// as an image in the device's own pixels and put back whole; it is drawn
// afresh whenever what it shows (ChromeDescription) or the device it lands
// on (ChromeTarget) differs from what the image was drawn from.
#include "desktop/displays/waveform.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace tovrin::desktop {

namespace {

bool whole(double x) {
    return std::abs(x - std::round(x)) < 1e-9;
}

} // namespace

void Waveform::paintChrome(QPainter& painter, const ChromeDescription& chrome) {
    painter.fillRect(QRect(QPoint(0, 0), chrome.size), chrome.widgetBackground);
    const QRectF& plot = chrome.plot;
    painter.fillRect(plot, chrome.plotBackground);
    // The labels from the top of the plot to its bottom, evenly.
    const int count = static_cast<int>(chrome.valueLabels.size());
    for (int k = 0; k < count; ++k) {
        const double y = plot.y() + (count > 1 ? plot.height() * k / (count - 1) : 0.0);
        painter.setPen(QPen(chrome.grid, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(chrome.axisText);
        painter.drawText(QRectF(0, y - 10, chrome.labelWidth + 4, 20), Qt::AlignRight | Qt::AlignVCenter,
                         chrome.valueLabels[static_cast<std::size_t>(k)]);
    }
}

// The kept image stands for a fresh paint only where the painter lands on
// an image of whole device pixels: the widget covers whole pixels (its
// opaque background then hides whatever was beneath), and the image's
// format, scale, resolution, the font and the hints are those the kept one
// was drawn with.
std::optional<Waveform::ChromeTarget> Waveform::chromeTarget(const QPainter& painter) const {
    const QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster || engine->paintDevice() == nullptr ||
        engine->paintDevice()->devType() != QInternal::Image) {
        return std::nullopt;
    }
    const auto* device = static_cast<const QImage*>(engine->paintDevice());
    const QTransform transform = painter.deviceTransform();
    const double scale = transform.m11();
    if (transform.type() > QTransform::TxScale || scale <= 0.0 || transform.m22() != scale ||
        scale != device->devicePixelRatio() || !whole(transform.dx()) || !whole(transform.dy()) ||
        !whole(width() * scale) || !whole(height() * scale)) {
        return std::nullopt;
    }
    ChromeTarget target;
    target.pixels = QSize(static_cast<int>(std::lround(width() * scale)), static_cast<int>(std::lround(height() * scale)));
    target.devicePixelRatio = scale;
    target.format = device->format();
    target.dpiX = logicalDpiX();
    target.dpiY = logicalDpiY();
    target.font = painter.font();
    target.hints = painter.renderHints();
    return target;
}

void Waveform::drawChrome(QPainter& painter, const ChromeDescription& chrome) {
    const std::optional<ChromeTarget> target = chromeUncached_ ? std::nullopt : chromeTarget(painter);
    if (!target) {
        chromeImage_ = QImage();
        paintChrome(painter, chrome);
        return;
    }
    if (chromeImage_.isNull() || !(chromeDrawn_ == chrome) || !(chromeDrawnFor_ == *target)) {
        if (chromeImage_.size() != target->pixels || chromeImage_.format() != target->format) {
            chromeImage_ = QImage(target->pixels, target->format);
        }
        chromeImage_.setDevicePixelRatio(target->devicePixelRatio);
        // The text is laid out at the widget's resolution, as on the widget.
        chromeImage_.setDotsPerMeterX(static_cast<int>(std::lround(target->dpiX / 0.0254)));
        chromeImage_.setDotsPerMeterY(static_cast<int>(std::lround(target->dpiY / 0.0254)));
        QPainter cache(&chromeImage_);
        cache.setRenderHints(target->hints);
        cache.setFont(target->font);
        paintChrome(cache, chrome);
        cache.end();
        chromeDrawn_ = chrome;
        chromeDrawnFor_ = *target;
    }
    // Every pixel of it is opaque, so copying it is what drawing over gives.
    const QPainter::CompositionMode mode = painter.compositionMode();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), chromeImage_);
    painter.setCompositionMode(mode);
}

} // namespace tovrin::desktop
