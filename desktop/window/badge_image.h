#pragma once

// The application's square badge: the symbol on a white rounded tile with a
// transparent margin. The window icon and the desktop icons are built from it.

#include <QImage>

namespace tovrin::desktop {

// A size x size premultiplied ARGB image. The source is scaled, keeping its
// aspect ratio, into at most 52 % of the width and 72 % of the height and
// centred; a null source leaves the tile empty.
QImage badgeImage(const QImage& source, int size);

} // namespace tovrin::desktop
