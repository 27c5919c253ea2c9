// The switch's drawing: a rounded track, the knob, and on the knob a sun
// that fades out and turns while a crescent moon fades in, all blended from
// the light look (t = 0) to the dark one (t = 1).
#include "desktop/window/colour_interpolation.h"
#include "desktop/window/theme_switch_button.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QtMath>

#include <algorithm>

namespace tovrin::desktop {

namespace {

// The colour has no alpha digits; the QColor constructor used below ignores a QRgb's alpha and
// gives an opaque colour, so fading comes from the painter's opacity alone.
constexpr QRgb kSunRays = 0xf59e0b;
constexpr QRgb kSunAndMoon = 0xfbbf24;
// Below this opacity a symbol is not drawn at all.
constexpr double kVisible = 0.01;

QPen outlinePen(const QColor& colour, double width) {
    return QPen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

void drawTrack(QPainter& painter, QSizeF size, double t, bool hovered) {
    // The half-pixel inset centres the 1-wide border on whole pixels, keeping it crisp and inside
    // the widget. A 64 x 36 switch gets a 63 x 35 track with radius 17.5, half its height, so both
    // ends are semicircles.
    const QRectF track(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    const double radius = 0.5 * (size.height() - 1.0);
    const QColor border = hovered ? interpolateColor(t, QColor(0x2f61e8), QColor(0xf59e0b))
                                  : interpolateColor(t, QColor(0xd4e0f2), QColor(0x353c4a));
    painter.setPen(outlinePen(border, 1.0));
    painter.setBrush(interpolateColor(t, QColor(0xebf1fb), QColor(0x1f242e)));
    painter.drawRoundedRect(track, radius, radius);
}

void drawKnob(QPainter& painter, const QRectF& knob, double t) {
    painter.setPen(outlinePen(interpolateColor(t, QColor(0xcfddf4), QColor(0xf59e0b)), 1.1));
    painter.setBrush(interpolateColor(t, QColor(0xffffff), QColor(0x2f2514)));
    painter.drawEllipse(knob);
}

void drawSun(QPainter& painter, QPointF centre, double t, double opacity) {
    painter.save();
    painter.setOpacity(opacity);
    painter.translate(centre);
    // Eight rays stand 45 degrees apart, so a turn of 45 * t never goes past one ray spacing.
    painter.rotate(45.0 * t);
    painter.setPen(QPen(QColor(kSunRays), 1.75, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    painter.setBrush(QColor(kSunAndMoon));
    painter.drawEllipse(QRectF(-3.9, -3.9, 7.8, 7.8));
    for (int ray = 0; ray < 8; ++ray) {
        const double angle = qDegreesToRadians(45.0 * ray);
        const QPointF direction(std::cos(angle), std::sin(angle));
        // With the round caps of the 1.75 pen a ray reaches 8.6 + 0.875 = 9.475 from the centre,
        // inside the knob's radius of 14 at the default size.
        painter.drawLine(direction * 6.3, direction * 8.6);
    }
    // Restoring drops the opacity, shift and rotation, which would otherwise carry over to the
    // moon drawn next.
    painter.restore();
}

void drawMoon(QPainter& painter, QPointF centre, double t, double opacity) {
    painter.save();
    painter.setOpacity(opacity);
    painter.translate(centre);
    // The moon is tilted by -35 degrees at t = 0 and comes upright at t = 1.
    painter.rotate(-35.0 * (1.0 - t));
    QPainterPath disc;
    disc.addEllipse(QRectF(-7.6, -7.6, 15.2, 15.2));
    QPainterPath shadow;
    // The crescent is the disc of radius 7.6 minus this circle of radius 6.2 centred at (3.3,
    // -2.2), which cuts away the upper right.
    shadow.addEllipse(QRectF(-2.9, -8.4, 12.4, 12.4));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kSunAndMoon));
    painter.drawPath(disc.subtracted(shadow));
    painter.restore();
}

} // namespace

void ThemeSwitchButton::paintEvent(QPaintEvent* /*event*/) {
    const double t = std::clamp(progress_, 0.0, 1.0);
    const QSizeF area = size();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawTrack(painter, area, t, underMouse());
    const QRectF knob = knobRect(area, t);
    drawKnob(painter, knob, t);
    // Both symbols can show at once: at t = 0.5 the sun has opacity 0.325 and the moon about 0.33.
    if (const double sun = sunOpacity(t); sun > kVisible) {
        drawSun(painter, knob.center(), t, sun);
    }
    if (const double moon = moonOpacity(t); moon > kVisible) {
        drawMoon(painter, knob.center(), t, moon);
    }
}

} // namespace tovrin::desktop
