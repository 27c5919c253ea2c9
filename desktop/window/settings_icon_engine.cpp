/*
 * Draws a wrench outline from a vector path, looking up the theme and mode colour each time it
 * paints. paint() does the drawing, while both pixmap methods pass this engine to
 * paintedIconPixmap along with the requested size, mode and state. The engine keeps no data
 * between calls, so clone() can return a newly built one.
 */
#include "desktop/window/settings_icon_engine.h"

#include "desktop/displays/theme.h"
#include "desktop/window/painted_icon_pixmap.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace tovrin::desktop {

namespace {

constexpr double kDesignBox = 24.0;
constexpr double kPenWidth = 1.7;

QPainterPath wrenchOutline() {
    QPainterPath path;
    path.moveTo(14.7, 6.3);
    path.cubicTo(14.3, 6.7, 14.3, 7.3, 14.7, 7.7);
    path.lineTo(16.3, 9.3);
    path.cubicTo(16.7, 9.7, 17.3, 9.7, 17.7, 9.3);
    path.lineTo(21.2, 5.8);
    path.cubicTo(22.7, 10.5, 18.1, 14.8, 13.8, 12.7);
    path.lineTo(6.8, 19.7);
    path.cubicTo(5.8, 20.7, 4.2, 20.7, 3.2, 19.7);
    path.cubicTo(2.2, 18.7, 2.2, 17.1, 3.2, 16.1);
    path.lineTo(10.2, 9.1);
    path.cubicTo(8.1, 4.8, 12.4, 0.2, 17.1, 1.7);
    path.lineTo(14.7, 4.1);
    path.lineTo(14.7, 6.3);
    return path;
}

} // namespace

SettingsIconEngine::SettingsIconEngine() = default;

SettingsIconEngine::~SettingsIconEngine() = default;

QColor SettingsIconEngine::strokeColour(QIcon::Mode mode) {
    const bool dark = isDarkTheme();
    switch (mode) {
    case QIcon::Disabled:
        // QColor built from an integer ignores the alpha bits, so these six-digit values are
        // opaque.
        return QColor(dark ? 0x5c6473 : 0x9ba9bc);
    case QIcon::Active:
    case QIcon::Selected:
        return QColor(dark ? 0xfbbf24 : 0x2f61e8);
    case QIcon::Normal:
        break;
    }
    return QColor(dark ? 0xa1a9b8 : 0x526783);
}

void SettingsIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                               QIcon::State /*state*/) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The move comes before the scaling so that rect's offset is not scaled too. The axes scale
    // separately and the pen with them: in a 48 x 24 rect, x doubles, y stays as it is, and
    // upright strokes become 3.4 wide.
    painter->translate(rect.topLeft());
    painter->scale(rect.width() / kDesignBox, rect.height() / kDesignBox);
    painter->setPen(QPen(strokeColour(mode), kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(wrenchOutline());
    painter->restore();
}

QPixmap SettingsIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return paintedIconPixmap(*this, size, mode, state);
}

QPixmap SettingsIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                         qreal scale) {
    return paintedIconPixmap(*this, size, mode, state, scale);
}

QIconEngine* SettingsIconEngine::clone() const {
    // The caller owns the returned engine.
    return new SettingsIconEngine;
}

} // namespace tovrin::desktop
