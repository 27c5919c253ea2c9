#pragma once

// Finding where a time window starts in a curve's points (ascending time).

#include "core/series_point.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tovrin::desktop {

// The index of the first point whose time is at least t (size when none).
inline std::size_t firstPointAtOrAfter(const std::vector<SeriesPoint>& points, double t) {
    const auto it = std::lower_bound(points.begin(), points.end(), t,
                                     [](const SeriesPoint& point, double time) { return point.time < time; });
    return static_cast<std::size_t>(it - points.begin());
}

// Where a walk over the window [from, ...] starts: the last point before the
// window, so the line into the window is drawn too; the first point when no
// point lies before the window.
inline std::size_t windowWalkStart(const std::vector<SeriesPoint>& points, double from) {
    const std::size_t first = firstPointAtOrAfter(points, from);
    return first > 0 ? first - 1 : 0;
}

} // namespace tovrin::desktop
