#pragma once

// How far outside the plot rectangle a curve point still counts as on it.

#include <QRectF>

namespace tovrin::desktop {

inline constexpr double kPointSlack = 6.0;

// The plot rectangle grown by the slack on every side; an empty rectangle
// when the plot has no area, so nothing counts as on it.
inline QRectF withPointSlack(const QRectF& plot) {
    if (plot.width() <= 0.0 || plot.height() <= 0.0) {
        return {};
    }
    return plot.adjusted(-kPointSlack, -kPointSlack, kPointSlack, kPointSlack);
}

} // namespace tovrin::desktop
