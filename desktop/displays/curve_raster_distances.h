#pragma once

// The curve raster's coverage taken straight from each pixel's distance to a
// stroke's segment: a pixel whose centre lies d from the segment, for a
// stroke of half width r, is covered clamp(r + 0.5 - d, 0, 1). The pixels of
// a row are done in the processor's 256-bit lanes (a thin stroke's rows two
// to a register, 512-bit lanes four where it has them), over the columns
// the stroke's capsule (the segment widened by r + 0.5, round at both ends)
// crosses in that row; round caps, joins and dots need nothing of their
// own. Where the processor lacks 256-bit lanes, the raster keeps its line
// scan (curve_raster.h).

#include <QPointF>

#include <climits>
#include <cstddef>
#include <cstdint>

namespace tovrin::desktop::curvedistances {

// One strip's coverage: a byte per pixel, rows `stride` apart, the first
// byte of a row for column `left`; the strip holds columns [left, right)
// and rows [0, rows), and each row has room for seven bytes past `right`.
// Per row, [rowFrom, rowTo] are the columns that may hold coverage (empty
// where rowFrom > rowTo); both have room for seven rows past the last.
struct CoverageStrip {
    std::uint8_t* coverage = nullptr;
    std::size_t stride = 0;
    int left = 0;
    int right = 0;
    int rows = 0;
    int* rowFrom = nullptr;
    int* rowTo = nullptr;
};

struct RowsTouched {
    int first = INT_MAX;
    int last = -1;
};

// Whether the processor has the lanes and fused multiply-add this takes.
bool available();
// Whether it has 512-bit lanes as well (AVX-512 F, VL, BW and DQ): a batch
// of rows' places is worked out at once, and a thin stroke's rows go four
// to a register instead of two. A pixel's coverage may differ from the
// 256-bit lanes' by a step (a more exact reciprocal square root).
bool available512();

enum class RowLanes { Bits256, Bits512 };

// Adds the coverage of the capsules of radius `radius` around the `count`
// segments whose ends are given two by two from `ends` on (a dot where a
// segment's ends are one point; device pixels relative to the layer) to the
// strip's bytes, each up to 255, and widens the rows' spans over the
// columns they may have covered; gives the rows they may have covered (some
// may have nothing). Only pixels within the strip are touched; a segment
// with an end beyond any number gives nothing. Call only where available(),
// and with Bits512 only where available512().
RowsTouched addCapsules(const CoverageStrip& strip, const QPointF* ends, std::size_t count, double radius,
                        RowLanes lanes);

} // namespace tovrin::desktop::curvedistances
