#pragma once

// The curve raster's blend of a row of coverage onto pixels, eight pixels at
// a time in the processor's 256-bit lanes; where it lacks them, the raster
// blends four at a time (curve_raster_lanes.h). Either gives the same bits.

#include <cstdint>

namespace tovrin::desktop::curvewideblend {

// Whether the processor has the lanes this takes.
bool available();

// Source-over of a premultiplied colour at each pixel's coverage onto the
// pixels of one row, as the raster engine blends a colour at a constant
// alpha, over the columns [from, to] (pixels and coverage both indexed by
// column); only columns within [clipLeft, clipRight] are touched. The
// coverage of the columns [from, to + 7] is cleared: past `to` it is 0, and
// it has room for the last group. Call only where available().
void blendRow(std::uint32_t* pixels, std::uint8_t* coverage, int from, int to, int clipLeft, int clipRight,
              std::uint32_t source);

} // namespace tovrin::desktop::curvewideblend
