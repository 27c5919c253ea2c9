#include "desktop/displays/brand_wordmark.h"

#include "resources/brand_resource.h"

#include <QImage>

namespace tovrin::desktop {

namespace {

const QString kWordmarkResource = QStringLiteral(":/brand/tovrin-wordmark.png");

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

} // namespace

QPixmap brandWordmark(int width, int height, Theme theme) {
    tovrinRegisterBrandResource();
    QImage image(kWordmarkResource);
    if (image.isNull()) {
        return {};
    }
    if (theme == Theme::Dark) {
        recolourForDark(image);
    }
    return QPixmap::fromImage(image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace tovrin::desktop
