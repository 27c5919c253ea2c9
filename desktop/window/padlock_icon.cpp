#include "desktop/window/padlock_icon.h"

#include <QPixmap>

namespace tovrin::desktop {

QIcon layoutLockIcon(bool /*locked*/) {
    QPixmap image(36, 36);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::transparent);
    return QIcon(image);
}

} // namespace tovrin::desktop
