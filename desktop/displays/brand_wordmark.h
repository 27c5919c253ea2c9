#pragma once

#include "desktop/displays/theme.h"

#include <QPixmap>

namespace tovrin::desktop {

// The brand wordmark scaled into width × height (aspect kept, smooth). The
// dark theme shows it in #f3f4f6 with each pixel's alpha kept. A null pixmap
// when the image resource is missing or unreadable.
QPixmap brandWordmark(int width, int height, Theme theme);

// The brand symbol, its "T" and pulse, scaled the same way. The dark theme
// turns the navy "T" light, so that it stands out from the dark header; the
// pulse keeps its blue. A null pixmap when the image is missing.
QPixmap brandSymbol(int width, int height, Theme theme);

} // namespace tovrin::desktop
