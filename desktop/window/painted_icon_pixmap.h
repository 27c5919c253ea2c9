#pragma once

// The pixmaps of the icon engines that draw in code: a fresh transparent
// image of exactly the size asked for, with the whole icon painted into it.

#include <QIcon>
#include <QPixmap>

class QIconEngine;

namespace tovrin::desktop {

// size in device pixels. Qt 6.4 asks for a high-DPI icon with the size
// already multiplied by the scale, so the icon fills the whole image and
// the image carries the scale as its device pixel ratio.
QPixmap paintedIconPixmap(QIconEngine& engine, const QSize& size, QIcon::Mode mode, QIcon::State state,
                          qreal scale = 1.0);

} // namespace tovrin::desktop
