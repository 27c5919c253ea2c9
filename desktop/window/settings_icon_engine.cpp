#include "desktop/window/settings_icon_engine.h"

#include <QPainter>
#include <QPixmap>

namespace tovrin::desktop {

SettingsIconEngine::SettingsIconEngine() = default;

SettingsIconEngine::~SettingsIconEngine() = default;

void SettingsIconEngine::paint(QPainter* /*painter*/, const QRect& /*rect*/, QIcon::Mode /*mode*/,
                               QIcon::State /*state*/) {
    // The wrench itself is not drawn yet: the icon keeps its place, empty.
}

QPixmap SettingsIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    QPixmap image(size);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return image;
}

QIconEngine* SettingsIconEngine::clone() const {
    return new SettingsIconEngine;
}

} // namespace tovrin::desktop
