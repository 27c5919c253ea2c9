#include "desktop/window/workspace_icon_engine.h"

#include <QPainter>
#include <QPixmap>

namespace tovrin::desktop {

WorkspaceIconEngine::WorkspaceIconEngine(int glyph) : glyph_(glyph) {}

WorkspaceIconEngine::~WorkspaceIconEngine() = default;

void WorkspaceIconEngine::paint(QPainter* /*painter*/, const QRect& /*rect*/, QIcon::Mode /*mode*/,
                                QIcon::State /*state*/) {
    // The glyph itself is not drawn yet: the icon keeps its place, empty.
}

QPixmap WorkspaceIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    QPixmap image(size);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return image;
}

QIconEngine* WorkspaceIconEngine::clone() const {
    return new WorkspaceIconEngine(glyph_);
}

} // namespace tovrin::desktop
