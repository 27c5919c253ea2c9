#pragma once

// The curve raster's blend of a row of coverage onto pixels, eight pixels at
// a time in the processor's 256-bit lanes; where it lacks them, the raster
// blends four at a time (curve_raster_lanes.h). Either gives the same bits.

#include <cstddef>
#include <cstdint>

namespace tovrin::desktop::curvewideblend {

// Whether the processor has the lanes this takes.
bool available();

// The rows of coverage to blend and where their pixels lie: rows and
// columns are the layer's, both pointers at its row 0 and column 0 (the
// pixels of rows and columns outside the clip are never touched).
struct Rows {
    std::uint32_t* pixels = nullptr;
    std::ptrdiff_t pixelStride = 0;
    std::uint8_t* coverage = nullptr;
    std::ptrdiff_t coverageStride = 0;
    // Each row's covered columns [rowFrom, rowTo] (none where from > to).
    int* rowFrom = nullptr;
    int* rowTo = nullptr;
    int first = 0;
    int last = -1;
    int clipLeft = 0;
    int clipRight = -1;
    int clipTop = 0;
    int clipBottom = -1;
    std::uint32_t source = 0;
};

// The box of rows and columns that were blended within the clip, widened.
struct Drawn {
    int left;
    int top;
    int right;
    int bottom;
};

// Source-over of a premultiplied colour at each pixel's coverage onto the
// pixels of the rows [first, last], as the raster engine blends a colour at
// a constant alpha, over each row's columns; only pixels within the clip
// are touched. Every row's coverage is cleared over [from, to + 7] (past
// `to` it is 0, and it has room for the last group) and its columns reset
// to none. Call only where available().
void blendRows(const Rows& rows, Drawn& drawn);

} // namespace tovrin::desktop::curvewideblend
