#pragma once

// Min/max decimation of a display series for the live and replay plots.

#include "core/series_point.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tovrin {

// Reduces a series to at most maxPoints points: the first and last points and,
// per bucket, the first minimum and first maximum in index order. Gap and
// range-alarm flags of dropped points carry over to the next emitted point.
// invalid_argument "Envelope needs at least four points" below four.
std::vector<SeriesPoint> minMaxEnvelope(std::span<const SeriesPoint> series, std::uint64_t maxPoints);

} // namespace tovrin
