#pragma once

// Where a widget's picture kept in device pixels can stand for painting it
// afresh: the painter draws into a raster image at a uniform scale and the
// widget covers whole device pixels of it. Drawn there, a kept picture lands
// pixel on pixel, as the fresh paint would; anywhere else (a fractional
// offset, a rotation, a printer, a picture recorder) the widget paints itself.

#include <QImage>
#include <QRect>
#include <QSize>
#include <optional>

class QPainter;

namespace tovrin::desktop {

struct WholePixelTarget {
    QSize pixels; // the widget's size in device pixels
    double devicePixelRatio = 1.0;

    bool operator==(const WholePixelTarget&) const = default;
};

// Whether a device coordinate lies on a pixel boundary.
bool isWholePixel(double x);

// The image painter draws into, where storing 32-bit premultiplied colours
// into its pixels, or blending onto them, is what painting there by plain
// source-over at full opacity gives: a raster engine on an image of
// premultiplied (or opaque) 32-bit pixels held by nobody else. Else nothing.
QImage* ownPixelsOf(QPainter& painter);

// The device pixels a widget of logicalSize covers under painter, or nothing
// when a kept picture would not land on whole pixels or the device is not a
// raster image of 32-bit pixels.
std::optional<WholePixelTarget> wholePixelTarget(const QPainter& painter, QSize logicalSize);

// A control's last paint kept as the device pixels it left, with the pixels
// it was painted over. Painting is a function of what lies beneath, the
// control's look and where it lands: while those three are what they were,
// the pixels it left are the pixels a fresh paint would leave, so they are
// put back instead. Used only where the control's whole rectangle lies on
// whole pixels of a raster image of 32-bit pixels and nothing clips it.
//
// The control calls paintFromKept first; when that gives false, it paints
// afresh and then calls keep.
class KeptControlPaint {
public:
    // Puts the kept pixels back when the control (of logicalSize, under
    // painter) lands where it did, the pixels beneath are those it was
    // painted over and sameLook says its look has not changed; else notes
    // the pixels beneath and where, for keep.
    bool paintFromKept(QPainter& painter, QSize logicalSize, bool sameLook);
    // Keeps what the fresh paint left where the last paintFromKept noted.
    void keep();
    // Drops the kept pixels: an event may have changed the look.
    void forget();

private:
    struct Place {
        const QImage* device = nullptr;
        QRect pixels; // device pixels
        double devicePixelRatio = 1.0;
    };
    static std::optional<Place> placeOf(const QPainter& painter, QSize logicalSize);
    bool beneathIsKept(const Place& place) const;

    std::optional<Place> noted_; // where the paint in hand lands
    QImage beneath_;             // what it was painted over
    QImage left_;                // what it left (empty: nothing kept)
    QRect keptPixels_;           // where it landed
    double keptRatio_ = 1.0;
};

} // namespace tovrin::desktop
