#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

#include <algorithm>
#include <cstdlib>

namespace testsupport {

// The largest difference of two colours over their red, green and blue.
inline int channelDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Whether the pixel and its eight neighbours all have one colour.
inline bool flatAround(const QImage& image, int x, int y) {
    const QRgb centre = image.pixel(x, y);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = std::clamp(x + dx, 0, image.width() - 1);
            const int py = std::clamp(y + dy, 0, image.height() - 1);
            if (image.pixel(px, py) != centre) {
                return false;
            }
        }
    }
    return true;
}

// The sum over the area's pixels of their distance from the background
// colour: how much ink shows.
inline double inkIn(const QImage& image, const QRect& area, QRgb background) {
    double ink = 0.0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ink += channelDifference(image.pixel(x, y), background);
        }
    }
    return ink;
}

} // namespace testsupport
