#pragma once

// Whether a curve's drawn length stays within a limit (past it, the curve is
// drawn aliased). A root per piece is costly in a walk over every point, so
// the walk sums a bound per piece instead, and the lengths themselves are
// summed only where the bounds leave the answer open.

#include <QLineF>
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tovrin::desktop::curvelength {

// With a and b a piece's longer and shorter side, a + (√2 - 1) b is at least
// its length (equal at b = 0 and b = a, and the length is convex in b
// between) and at most √(1 + (√2 - 1)²) times it (Cauchy-Schwarz).
constexpr double kOctagonSide = 0.41421356237309515; // √2 - 1, rounded up
constexpr double kOctagonExcess = 1.0824;            // √(1 + (√2 - 1)²) = 1.082392..., rounded up
// Far above the rounding of a sum of millions of terms.
constexpr double kRoundingMargin = 1e-9;

inline double bound(QPointF p, QPointF q) {
    const double dx = std::abs(q.x() - p.x());
    const double dy = std::abs(q.y() - p.y());
    return std::max(dx, dy) + kOctagonSide * std::min(dx, dy);
}

// The summed length of the pieces. Pixel lengths stay far from overflow, so
// the plain root is enough (and much cheaper than hypot).
inline double lengthOf(const std::vector<QLineF>& pieces) {
    double length = 0.0;
    for (const QLineF& piece : pieces) {
        const double dx = piece.x2() - piece.x1();
        const double dy = piece.y2() - piece.y1();
        length += std::sqrt(dx * dx + dy * dy);
    }
    return length;
}

// Whether length * scale <= limit, from the summed bounds of the pieces;
// length() gives the length itself, asked only when the bounds lie within a
// hair of deciding either way.
template <class Length> bool within(double bounds, double scale, double limit, const Length& length) {
    const double most = bounds * scale;
    if (most * (1.0 + kRoundingMargin) <= limit) {
        return true;
    }
    if (most / kOctagonExcess * (1.0 - kRoundingMargin) > limit) {
        return false;
    }
    return length() * scale <= limit;
}

} // namespace tovrin::desktop::curvelength
