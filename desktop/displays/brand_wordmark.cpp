#include "desktop/displays/brand_wordmark.h"

#include "resources/brand_resource.h"

#include <QImage>

namespace tovrin::desktop {

namespace {

const QString kWordmarkResource = QStringLiteral(":/brand/tovrin-wordmark.png");
const QString kSymbolResource = QStringLiteral(":/brand/tovrin-symbol.png");

// Light text on the dark background: one colour, the drawing's alpha kept.
void recolourForDark(QImage& image) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb light = QColor(QLatin1String("#f3f4f6")).rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha != 0) {
                line[x] = qRgba(qRed(light), qGreen(light), qBlue(light), alpha);
            }
        }
    }
}

// The symbol's navy "T" and the white seam around its pulse become one light
// colour; the pulse's blue, and its blends into the seam, stay as drawn.
void lightenSymbolForDark(QImage& image) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QColor light(QLatin1String("#f3f4f6"));
    constexpr int kBlueExcess = 90; // blue over red that marks the pulse's pixels
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            if (qAlpha(pixel) == 0 || qBlue(pixel) - qRed(pixel) >= kBlueExcess) {
                continue;
            }
            line[x] = qRgba(light.red(), light.green(), light.blue(), qAlpha(pixel));
        }
    }
}

QPixmap scaledResource(const QString& resource, int width, int height, Theme theme, void (*forDark)(QImage&)) {
    tovrinRegisterBrandResource();
    QImage image(resource);
    if (image.isNull()) {
        return {};
    }
    if (theme == Theme::Dark) {
        forDark(image);
    }
    return QPixmap::fromImage(image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

QPixmap brandSymbol(int width, int height, Theme theme) {
    return scaledResource(kSymbolResource, width, height, theme, lightenSymbolForDark);
}

QPixmap brandWordmark(int width, int height, Theme theme) {
    return scaledResource(kWordmarkResource, width, height, theme, recolourForDark);
}

} // namespace tovrin::desktop
