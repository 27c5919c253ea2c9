/*
 * Blends two colours component by component in RGB.
 */
#include "desktop/window/colour_interpolation.h"

namespace tovrin::desktop {

namespace {

float blend(float a, float b, double t) {
    // For example, a = 0.2, b = 0.6 and t = 0.25 give 0.3.
    return static_cast<float>(static_cast<double>(a) + (static_cast<double>(b) - static_cast<double>(a)) * t);
}

} // namespace

QColor interpolateColor(double t, const QColor& a, const QColor& b) {
    // Converts colours of other models, such as HSV, first.
    const QColor from = a.toRgb();
    const QColor to = b.toRgb();
    return QColor::fromRgbF(blend(from.redF(), to.redF(), t), blend(from.greenF(), to.greenF(), t),
                            blend(from.blueF(), to.blueF(), t), blend(from.alphaF(), to.alphaF(), t));
}

} // namespace tovrin::desktop
