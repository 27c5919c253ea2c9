#include "core/channel_scale.h"

#include <cmath>
#include <limits>

namespace tovrin {
namespace {

// Interpolates (or extrapolates) x in the point table, without the offset.
// The table comes from user files and recordings as well as from our own
// calibrations, so a table that cannot define a line at x (a single point,
// or two equal inputs on the extrapolated segment) yields NaN rather than a
// division by zero, and an unsorted table is searched without relying on order.
double interpolatePoints(const std::vector<ScalePoint>& points, double x) {
    if (points.size() < 2) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // The segment ends at the first point whose input is greater than x: the
    // first segment when no point lies at or below x, the last when none lies above.
    std::size_t upper = points.size();
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].first > x) {
            upper = i;
            break;
        }
    }
    std::size_t end = upper;
    if (end == 0) {
        end = 1;
    } else if (end == points.size()) {
        end = points.size() - 1;
    }
    const auto& [x0, y0] = points[end - 1];
    const auto& [x1, y1] = points[end];
    if (x1 == x0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

double engineeringValue(const ChannelScale& scale, double x) {
    if (scale.points.empty() || scale.referenceFrequencyHz) {
        return std::fma(scale.factor, x, scale.offset);
    }
    return scale.offset + interpolatePoints(scale.points, x);
}

} // namespace

double applyScale(const ChannelScale& scale, double x) {
    if (!scale.valid) {
        return x;
    }
    return engineeringValue(scale, x);
}

bool scaleOverRange(const ChannelScale& scale, double x) {
    if (!scale.valid || scale.referenceFrequencyHz) {
        return false;
    }
    if (scale.outputRange && *scale.outputRange > 0.0) {
        // Take the zero shift applied after calibration out before comparing.
        const double d = engineeringValue(scale, x) - (scale.offset - scale.baseOffset);
        return !std::isfinite(d) || std::fabs(d) > *scale.outputRange;
    }
    if (scale.points.empty()) {
        return false;
    }
    return x < scale.points.front().first || x > scale.points.back().first;
}

} // namespace tovrin
