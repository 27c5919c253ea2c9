#pragma once

// Where a widget's picture kept in device pixels can stand for painting it
// afresh: the painter draws into a raster image at a uniform scale and the
// widget covers whole device pixels of it. Drawn there, a kept picture lands
// pixel on pixel, as the fresh paint would; anywhere else (a fractional
// offset, a rotation, a printer, a picture recorder) the widget paints itself.

#include <QSize>
#include <optional>

class QPainter;

namespace tovrin::desktop {

struct WholePixelTarget {
    QSize pixels; // the widget's size in device pixels
    double devicePixelRatio = 1.0;

    bool operator==(const WholePixelTarget&) const = default;
};

// The device pixels a widget of logicalSize covers under painter, or nothing
// when a kept picture would not land on whole pixels or the device is not a
// raster image of 32-bit pixels.
std::optional<WholePixelTarget> wholePixelTarget(const QPainter& painter, QSize logicalSize);

} // namespace tovrin::desktop
