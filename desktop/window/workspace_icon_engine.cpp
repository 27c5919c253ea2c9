/*
 * Draws a tab glyph as line art in a fixed 20-unit box that paint() maps onto the target
 * rectangle. Only the glyph number is stored; strokeColour() looks up the theme on every paint.
 * The pixmap methods pass the engine itself to a shared helper.
 */
#include "desktop/window/workspace_icon_engine.h"

#include "desktop/displays/theme.h"
#include "desktop/window/painted_icon_pixmap.h"

#include <QPainter>
#include <QPen>

#include <iterator>

namespace tovrin::desktop {

namespace {

constexpr double kDesignBox = 20.0;
constexpr double kPenWidth = 1.7;

// Each track stops at its knob's edges (the first knob spans x 4 to 8), since the unfilled circle
// would let a continuous line show through.
void drawSliders(QPainter& painter) {
    painter.drawLine(QPointF(2, 4), QPointF(4, 4));
    painter.drawEllipse(QRectF(4, 2, 4, 4));
    painter.drawLine(QPointF(8, 4), QPointF(18, 4));
    painter.drawLine(QPointF(2, 10), QPointF(12, 10));
    painter.drawEllipse(QRectF(12, 8, 4, 4));
    painter.drawLine(QPointF(16, 10), QPointF(18, 10));
    painter.drawLine(QPointF(2, 16), QPointF(7, 16));
    painter.drawEllipse(QRectF(7, 14, 4, 4));
    painter.drawLine(QPointF(11, 16), QPointF(18, 16));
}

void drawTarget(QPainter& painter) {
    // Both circles centre on (10, 10), with radii 7 and 3.
    painter.drawEllipse(QRectF(3, 3, 14, 14));
    painter.drawEllipse(QRectF(7, 7, 6, 6));
}

void drawPulse(QPainter& painter) {
    const QPointF points[] = {{2, 10}, {5, 10}, {7.5, 4}, {10.5, 16}, {13.5, 7}, {16, 10}, {18, 10}};
    painter.drawPolyline(points, int(std::size(points)));
}

void drawPlay(QPainter& painter) {
    const QPointF points[] = {{6, 3}, {17, 10}, {6, 17}};
    // drawPolygon joins the last point back to the first, so three points suffice.
    painter.drawPolygon(points, int(std::size(points)), Qt::OddEvenFill);
}

} // namespace

WorkspaceIconEngine::WorkspaceIconEngine(int glyph) : glyph_(glyph) {}

WorkspaceIconEngine::~WorkspaceIconEngine() = default;

QColor WorkspaceIconEngine::strokeColour(QIcon::Mode mode, QIcon::State state) {
    const bool dark = isDarkTheme();
    if (mode == QIcon::Disabled) {
        return QColor(dark ? 0x5c6473 : 0x9da5af);
    }
    // Only a normal, unselected icon is muted; a hovered one arrives as Active and falls through
    // to the accent even when Off.
    if (state == QIcon::Off && mode == QIcon::Normal) {
        return QColor(dark ? 0xa1a9b8 : 0x52627b);
    }
    // A tab bar paints the current tab's icon with state On.
    return QColor(dark ? 0xfbbf24 : 0x2f61e8);
}

void WorkspaceIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(rect.topLeft());
    // The pen scales with the drawing: in a 40 x 40 rect the factor is 2 and the 1.7 stroke
    // becomes 3.4 wide. A rect that is not square stretches the glyph.
    painter->scale(rect.width() / kDesignBox, rect.height() / kDesignBox);
    painter->setPen(QPen(strokeColour(mode, state), kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    switch (static_cast<WorkspaceGlyph>(glyph_)) {
    case WorkspaceGlyph::Sliders:
        drawSliders(*painter);
        break;
    case WorkspaceGlyph::Target:
        drawTarget(*painter);
        break;
    case WorkspaceGlyph::Pulse:
        drawPulse(*painter);
        break;
    case WorkspaceGlyph::Play:
    // Also reached by the -1 that pageOfTab gives for an unknown tab.
    default:
        drawPlay(*painter);
        break;
    }
    painter->restore();
}

QPixmap WorkspaceIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return paintedIconPixmap(*this, size, mode, state);
}

QPixmap WorkspaceIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                          qreal scale) {
    return paintedIconPixmap(*this, size, mode, state, scale);
}

QIconEngine* WorkspaceIconEngine::clone() const {
    // The theme is not part of the engine's state, so the glyph number is all a copy needs.
    return new WorkspaceIconEngine(glyph_);
}

} // namespace tovrin::desktop
