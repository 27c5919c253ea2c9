#include "desktop/window/snowflake_icon.h"

namespace tovrin::desktop {

QPixmap snowflakeIcon(const QColor& /*colour*/) {
    QPixmap image(28, 28);
    image.setDevicePixelRatio(2.0);
    // The flake itself is not drawn yet: the button keeps room for it.
    image.fill(Qt::transparent);
    return image;
}

} // namespace tovrin::desktop
