#pragma once

// The steps of the curve raster's distances (curve_raster_distances.h) that
// every width of lanes shares: one capsule's setup, its rows' places eight
// rows at a time, the rows' spans, and the rows done two by two in 256-bit
// lanes. Only curve_raster_distances.cpp includes this, where the
// processor's lanes were asked for first.

#include "desktop/displays/curve_raster_distances.h"

#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace tovrin::desktop::curvedistances::steps {

// floor of a coordinate already held near the strip.
inline int floorNearStrip(double x) {
    const int i = static_cast<int>(x);
    return i - (x < i ? 1 : 0);
}

// Cuts the segment a-b to the part within the box; false where none of it
// is. An end within the box keeps its exact value.
inline bool cutToBox(double& ax, double& ay, double& bx, double& by, double left, double top, double right,
              double bottom) {
    const double dx = bx - ax;
    const double dy = by - ay;
    double from = 0.0;
    double to = 1.0;
    // The part where p t <= q, t along a-b.
    const auto within = [&](double p, double q) {
        if (p == 0.0) {
            return q >= 0.0;
        }
        const double t = q / p;
        if (p < 0.0) {
            from = std::max(from, t);
        } else {
            to = std::min(to, t);
        }
        return from <= to;
    };
    if (!(within(-dx, ax - left) && within(dx, right - ax) && within(-dy, ay - top) &&
          within(dy, bottom - ay))) {
        return false;
    }
    if (to < 1.0) {
        bx = ax + to * dx;
        by = ay + to * dy;
    }
    if (from > 0.0) {
        ax += from * dx;
        ay += from * dy;
    }
    return true;
}

// The first n of eight bytes kept: eight bytes from kKeepFirst + 8 - n on.
alignas(16) constexpr std::uint8_t kKeepFirst[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                                     0,   0,   0,   0,   0,   0,   0,   0};

// Eight pixels' coverage, 0 to 255 in each lane, from how far each centre
// lies before the segment's start and past its end along it, and off it
// across: each pixel only takes its own distance, whichever pixels share
// the lanes.
__attribute__((target("avx2,fma"), always_inline)) inline __m256i
coverageValues(__m256 before, __m256 past, __m256 off, __m256 reach, __m256 recede) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 beyond = _mm256_max_ps(_mm256_max_ps(before, past), zero);
    const __m256 squared = _mm256_fmadd_ps(beyond, beyond, _mm256_mul_ps(off, off));
    // The distance, and past an end the round cap's edge drawn in by
    // `recede` times the cosine of its angle from the segment (beyond /
    // distance): (beyond recede + distance²) / distance, from one
    // approximate reciprocal square root. Its error, under 4e-4 of the
    // distance, moves a coverage by under a fifth of a step; an exact
    // square root as well cost about a fifteenth of a whole repaint.
    const __m256 inverse = _mm256_rsqrt_ps(_mm256_max_ps(squared, _mm256_set1_ps(1e-12F)));
    const __m256 distance = _mm256_mul_ps(_mm256_fmadd_ps(beyond, recede, squared), inverse);
    const __m256 covered =
        _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(reach, distance), zero), _mm256_set1_ps(1.0F));
    return _mm256_cvttps_epi32(_mm256_fmadd_ps(covered, _mm256_set1_ps(255.0F), _mm256_set1_ps(0.5F)));
}

// The same eight pixels' coverage in bytes.
__attribute__((target("avx2,fma"), always_inline)) inline __m128i
coverageBytes(__m256 before, __m256 past, __m256 off, __m256 reach, __m256 recede) {
    const __m256i value = coverageValues(before, past, off, reach, recede);
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(value), _mm256_extracti128_si256(value, 1));
    return _mm_packus_epi16(words, words);
}

// A product as rounded: the compiler may not fuse it into the sum that
// takes it, which would round once where the coverage rounds twice.
__attribute__((target("avx2,fma"), always_inline)) inline __m256 rounded(__m256 product) {
    __asm__("" : "+x"(product));
    return product;
}

// The first n of eight bytes (0 <= n <= 8).
inline __m128i keepFirst(int n) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeepFirst + 8 - n));
}

// Each row's first pixel's place in the segment's axes (as coverageValues
// takes them), row k of a batch in lane k.
struct RowPlaces {
    __m256 befores;
    __m256 pasts;
    __m256 acrosses;
};

// Lane k of `v` in lanes 0-3 and lane k + 1 in lanes 4-7.
__attribute__((target("avx2,fma"), always_inline)) inline __m256 rowPairOf(__m256 v, int k) {
    return _mm256_permutevar8x32_ps(
        v, _mm256_add_epi32(_mm256_set1_epi32(k), _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1)));
}

// Adds word i of `shares` (a row's four coverage bytes) to the four bytes
// at rowBytes + offsets[i], each up to 255, for the first kWords words.
template <int kWords>
__attribute__((target("avx2,fma"), always_inline)) inline void addToRowWords(std::uint8_t* rowBytes,
                                                                              const int* offsets, __m128i shares) {
    static_assert(kWords == 2 || kWords == 4);
    std::uint32_t words[4] = {0, 0, 0, 0};
    for (int i = 0; i < kWords; ++i) {
        std::memcpy(&words[i], rowBytes + offsets[i], 4);
    }
    const __m128i held = _mm_setr_epi32(static_cast<int>(words[0]), static_cast<int>(words[1]),
                                        static_cast<int>(words[2]), static_cast<int>(words[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words), _mm_adds_epu8(held, shares));
    for (int i = 0; i < kWords; ++i) {
        std::memcpy(rowBytes + offsets[i], &words[i], 4);
    }
}

// Rows k to k + 2 kPairs - 1 of a batch, up to four pixels each, two rows
// in each group of lanes (lanes 0-3 the first one's, 4-7 the next one's):
// pairAlong and pairAcross step each row's pixels along the row. Row k + i
// adds to the first n of the four bytes at rowBytes + offsets[i], as lane
// i of `kept` keeps them (none where n is 0).
template <int kPairs>
__attribute__((target("avx2,fma"), always_inline)) inline void
addRowPairs(const RowPlaces& places, int k, __m256 pairAlong, __m256 pairAcross, __m256 reachLanes,
            __m256 recedeLanes, std::uint8_t* rowBytes, const int* offsets, __m256i kept) {
    static_assert(kPairs == 1 || kPairs == 2 || kPairs == 4);
    __m256i values[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                         _mm256_setzero_si256()};
    for (int p = 0; p < kPairs; ++p) {
        values[p] = coverageValues(_mm256_sub_ps(rowPairOf(places.befores, k + 2 * p), pairAlong),
                                   _mm256_add_ps(rowPairOf(places.pasts, k + 2 * p), pairAlong),
                                   _mm256_sub_ps(rowPairOf(places.acrosses, k + 2 * p), pairAcross),
                                   reachLanes, recedeLanes);
    }
    // (each value 0 to 255, so the packs keep them; they leave rows 0, 2,
    // 4, 6 in the low half and 1, 3, 5, 7 in the high one, a row's four
    // bytes in one 32-bit word)
    const __m256i bytes =
        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(_mm256_packus_epi32(values[0], values[1]),
                                                        _mm256_packus_epi32(values[2], values[3])),
                                    _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m256i shares = _mm256_and_si256(bytes, kept);
    addToRowWords<kPairs == 1 ? 2 : 4>(rowBytes, offsets, _mm256_castsi256_si128(shares));
    if constexpr (kPairs > 2) {
        addToRowWords<4>(rowBytes, offsets + 4, _mm256_extracti128_si256(shares, 1));
    }
}

// What every shape of one radius shares. A pixel is covered where its
// centre lies within `reach` of the segment. Over a band, clamp(r + 0.5 - d,
// 0, 1) leaves the band's own ink; over a disc of radius r it leaves
// π (r² + 1/12). So a dot's radius is taken that much smaller, and a
// stroke's round end (half a disc: π / 24 too much) is drawn in by
// π / (48 r) times the cosine of the angle from the segment, which takes off
// 2 r times that and keeps the end as wide as the band where it meets it:
// each leaves its own ink.
struct Pen {
    double strokeReach;
    double dotReach;
    double strokeRecede;
    // (the same in every lane, as the coverage takes them)
    __m256 strokeReachLanes;
    __m256 dotReachLanes;
    __m256 strokeRecedeLanes;
};

// (built with the lanes' instructions, as the shapes are: a compiler that
// fuses a multiply and an add does it here the same way)
__attribute__((target("avx2,fma"), always_inline)) inline Pen penOf(double radius) {
    Pen pen{radius + 0.5,
            std::sqrt(std::max(radius * radius - 1.0 / 12.0, 0.0)) + 0.5,
            radius <= 0.0 ? 0.0 : std::numbers::pi / (48.0 * radius),
            {},
            {},
            {}};
    pen.strokeReachLanes = _mm256_set1_ps(static_cast<float>(pen.strokeReach));
    pen.dotReachLanes = _mm256_set1_ps(static_cast<float>(pen.dotReach));
    pen.strokeRecedeLanes = _mm256_set1_ps(static_cast<float>(pen.strokeRecede));
    return pen;
}

// What every shape shares in a strip: its first and last columns, and
// where column c of each of the eight rows of a batch lies from the
// batch's first row's first byte on (rowStarts + c).
struct StripLanes {
    __m256d left;
    __m256d last;
    __m256i leftColumns;
    __m256i rowStarts;
};

__attribute__((target("avx2,fma"), always_inline)) inline StripLanes
stripLanesOf(const CoverageStrip& strip) {
    const __m256i leftColumns = _mm256_set1_epi32(strip.left);
    return {_mm256_set1_pd(strip.left), _mm256_set1_pd(strip.right - 1.0), leftColumns,
            _mm256_sub_epi32(_mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                _mm256_set1_epi32(static_cast<int>(strip.stride))),
                             leftColumns)};
}

// One capsule as its batches of rows take it: the segment a-b cut to the
// strip's box, its direction and length, the rows and columns its pixels
// may lie in, and where its line crosses each row.
struct Capsule {
    double ax = 0.0;
    double ay = 0.0;
    double ux = 1.0;
    double uy = 0.0;
    double length = 0.0;
    double lowest = 0.0; // the columns, less half a pixel
    double highest = 0.0;
    // Across a row, the points within reach of the segment's line lie within
    // halfAcross of where the line crosses it (a level line: the whole row).
    bool level = true;
    double crossing = 0.0;
    double halfAcross = 0.0;
    int firstRow = 0;
    int lastRow = -1;
    __m256 reachLanes;
    __m256 recedeLanes;
};

// The capsule of one shape of the pen (a dot where the ends are one
// point); false where it covers nothing of the strip.
__attribute__((target("avx2,fma"), always_inline)) inline bool
capsuleOf(const CoverageStrip& strip, const Pen& pen, double ax, double ay, double bx, double by, Capsule& capsule) {
    if (!(std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by))) {
        return false;
    }
    const bool dot = ax == bx && ay == by;
    const double reach = dot ? pen.dotReach : pen.strokeReach;
    // Only the segment's part within reach of the strip covers any of it
    // (and a little more, so that a cut end's round cap stays outside).
    const double margin = reach + 2.0;
    const double boxLeft = strip.left - margin;
    const double boxRight = strip.right + margin;
    const double boxTop = -margin;
    const double boxBottom = strip.rows + margin;
    const auto inBox = [&](double x, double y) {
        return x >= boxLeft && x <= boxRight && y >= boxTop && y <= boxBottom;
    };
    if (!(inBox(ax, ay) && inBox(bx, by))) {
        // (a segment wholly to one side needs no cut: a run's segments
        // often lie in the next strip)
        if (std::max(ax, bx) < boxLeft || std::min(ax, bx) > boxRight || std::max(ay, by) < boxTop ||
            std::min(ay, by) > boxBottom || !cutToBox(ax, ay, bx, by, boxLeft, boxTop, boxRight, boxBottom)) {
            return false;
        }
    }
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length = std::sqrt(dx * dx + dy * dy);
    // The segment's direction; a dot's distances are the same along any.
    const double inverseLength = length > 0.0 ? 1.0 / length : 0.0;
    const double ux = length > 0.0 ? dx * inverseLength : 1.0;
    const double uy = dy * inverseLength;
    // The rows and columns whose pixel centres may lie within reach.
    const int firstRow = std::max(0, floorNearStrip(std::min(ay, by) - reach - 0.5));
    const int lastRow = std::min(strip.rows - 1, floorNearStrip(std::max(ay, by) + reach - 0.5));
    const double lowest = std::max(std::min(ax, bx) - reach, strip.left - 1.0);
    const double highest = std::min(std::max(ax, bx) + reach, strip.right + 1.0);
    if (firstRow > lastRow || lowest > highest) {
        return false;
    }
    const bool level = std::abs(uy) < 1e-9;
    const double inverseDy = level ? 0.0 : 1.0 / dy;
    capsule.ax = ax;
    capsule.ay = ay;
    capsule.ux = ux;
    capsule.uy = uy;
    capsule.length = length;
    capsule.lowest = lowest - 0.5;
    capsule.highest = highest - 0.5;
    capsule.level = level;
    capsule.crossing = dx * inverseDy;
    capsule.halfAcross = reach * length * std::abs(inverseDy);
    capsule.firstRow = firstRow;
    capsule.lastRow = lastRow;
    capsule.reachLanes = dot ? pen.dotReachLanes : pen.strokeReachLanes;
    capsule.recedeLanes = dot ? _mm256_setzero_ps() : pen.strokeRecedeLanes;
    return true;
}

// Eight rows of a batch: their columns [from, to] and their first pixel's
// place in the segment's axes (how far its centre lies before a and past b
// along the segment, and off it across), row k in lane k; worked out in
// double lanes for exact values. Rows past the batch's count hold what
// nobody reads.
struct RowBatch {
    __m256i from;
    __m256i to;
    RowPlaces places;
};

// Four rows of a batch from `first` on, in 256-bit double lanes.
struct FourRows {
    __m128i from;
    __m128i to;
    __m128 before;
    __m128 past;
    __m128 across;
};

__attribute__((target("avx2,fma"), always_inline)) inline FourRows fourRowsOf(const Capsule& capsule,
                                                                               const StripLanes& stripLanes,
                                                                               int first) {
    const __m256d offsetY =
        _mm256_add_pd(_mm256_set1_pd(first + 0.5 - capsule.ay), _mm256_setr_pd(0.0, 1.0, 2.0, 3.0));
    const __m256d lowest = _mm256_set1_pd(capsule.lowest);
    const __m256d highest = _mm256_set1_pd(capsule.highest);
    const __m256d ax = _mm256_set1_pd(capsule.ax - 0.5);
    __m256d low = lowest;
    __m256d high = highest;
    if (!capsule.level) {
        // (where the segment's line crosses the row, less half a pixel)
        const __m256d middle = _mm256_fmadd_pd(offsetY, _mm256_set1_pd(capsule.crossing), ax);
        const __m256d half = _mm256_set1_pd(capsule.halfAcross);
        // (each held within the capsule's columns, which keeps a nearly
        // level line's crossing far off the strip in range)
        low = _mm256_min_pd(_mm256_max_pd(low, _mm256_sub_pd(middle, half)), highest);
        high = _mm256_max_pd(_mm256_min_pd(high, _mm256_add_pd(middle, half)), lowest);
    }
    // (a pixel whose centre lies on an edge is not covered)
    const __m256d from =
        _mm256_max_pd(_mm256_round_pd(low, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC), stripLanes.left);
    const __m256d to =
        _mm256_min_pd(_mm256_round_pd(high, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), stripLanes.last);
    const __m256d offsetX = _mm256_sub_pd(from, ax);
    const __m256d ux = _mm256_set1_pd(capsule.ux);
    const __m256d uy = _mm256_set1_pd(capsule.uy);
    const __m256d along = _mm256_fmadd_pd(offsetY, uy, _mm256_mul_pd(offsetX, ux));
    const __m256d across = _mm256_fmsub_pd(offsetY, ux, _mm256_mul_pd(offsetX, uy));
    return {_mm256_cvttpd_epi32(from), _mm256_cvttpd_epi32(to),
            _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_setzero_pd(), along)),
            _mm256_cvtpd_ps(_mm256_sub_pd(along, _mm256_set1_pd(capsule.length))), _mm256_cvtpd_ps(across)};
}

// The batch's rows four by four (the second four only where the batch has
// more than four).
__attribute__((target("avx2,fma"), always_inline)) inline RowBatch rowBatchOf(const Capsule& capsule,
                                                                               const StripLanes& stripLanes,
                                                                               int batch, int count) {
    const FourRows low = fourRowsOf(capsule, stripLanes, batch);
    FourRows high{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    if (count > 4) {
        high = fourRowsOf(capsule, stripLanes, batch + 4);
    }
    return {_mm256_set_m128i(high.from, low.from), _mm256_set_m128i(high.to, low.to),
            RowPlaces{_mm256_set_m128(high.before, low.before), _mm256_set_m128(high.past, low.past),
                      _mm256_set_m128(high.across, low.across)}};
}

// Where a batch's rows write: their columns (a row past the last held as
// one without columns at the strip's left, so that every row of the batch
// names bytes of the strip or of its room past the last row), whether every
// row lies within four pixels, each row's first byte from the batch's
// first row's on, and which of a narrow row's four bytes it keeps.
struct BatchBytes {
    __m256i fromRows;
    __m256i toRows;
    bool allNarrow = false;
    std::uint8_t* rowBytes = nullptr;
    alignas(32) int offsets[8];
    __m256i kept;
};

// Widens the batch's rows' spans over their columns, all eight at once (a
// row past the last or without columns widens nothing), and gives where
// they write.
__attribute__((target("avx2,fma"), always_inline)) inline void
widenRowSpans(const CoverageStrip& strip, const StripLanes& stripLanes, int batch, int count, const RowBatch& rows,
              BatchBytes& bytes) {
    const __m256i laneRows = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i pastLast = _mm256_cmpgt_epi32(laneRows, _mm256_set1_epi32(count - 1));
    const __m256i idle = _mm256_or_si256(_mm256_cmpgt_epi32(rows.from, rows.to), pastLast);
    auto* const rowFrom = reinterpret_cast<__m256i*>(strip.rowFrom + batch);
    auto* const rowTo = reinterpret_cast<__m256i*>(strip.rowTo + batch);
    _mm256_storeu_si256(rowFrom, _mm256_min_epi32(_mm256_loadu_si256(rowFrom),
                                                  _mm256_blendv_epi8(rows.from, _mm256_set1_epi32(INT_MAX), idle)));
    _mm256_storeu_si256(rowTo, _mm256_max_epi32(_mm256_loadu_si256(rowTo),
                                                _mm256_blendv_epi8(rows.to, _mm256_set1_epi32(-1), idle)));
    bytes.fromRows = _mm256_blendv_epi8(rows.from, stripLanes.leftColumns, pastLast);
    bytes.toRows =
        _mm256_blendv_epi8(rows.to, _mm256_add_epi32(stripLanes.leftColumns, _mm256_set1_epi32(-1)), pastLast);
    const __m256i wide =
        _mm256_andnot_si256(idle, _mm256_cmpgt_epi32(_mm256_sub_epi32(rows.to, rows.from), _mm256_set1_epi32(3)));
    bytes.allNarrow = _mm256_testz_si256(wide, wide) != 0;
    bytes.rowBytes = strip.coverage + static_cast<std::size_t>(batch) * strip.stride;
    _mm256_store_si256(reinterpret_cast<__m256i*>(bytes.offsets),
                       _mm256_add_epi32(stripLanes.rowStarts, bytes.fromRows));
    // A row of up to four pixels keeps the first n of its four bytes: all
    // ones shifted right by 8 (4 - n) bits, none where that is 32 or more.
    bytes.kept = _mm256_srlv_epi32(
        _mm256_set1_epi32(-1),
        _mm256_slli_epi32(_mm256_sub_epi32(_mm256_set1_epi32(3), _mm256_sub_epi32(bytes.toRows, bytes.fromRows)),
                          3));
}

// The steps of a row's pixels two rows to a register of 256-bit lanes:
// lanes 0-3 the first row's, 4-7 the next one's.
struct PairSteps {
    __m256 along;
    __m256 across;
};

__attribute__((target("avx2,fma"), always_inline)) inline PairSteps pairStepsOf(const Capsule& capsule) {
    const __m256 pairLanes = _mm256_setr_ps(0.0F, 1.0F, 2.0F, 3.0F, 0.0F, 1.0F, 2.0F, 3.0F);
    return {rounded(_mm256_mul_ps(pairLanes, _mm256_set1_ps(static_cast<float>(capsule.ux)))),
            rounded(_mm256_mul_ps(pairLanes, _mm256_set1_ps(static_cast<float>(capsule.uy))))};
}

// Every row of the batch within four pixels, as a steep thin stroke's rows
// are: the rows two by two, all pairs at once without a branch each (an odd
// count's last pair takes the row past the last, which has no columns).
__attribute__((target("avx2,fma"), always_inline)) inline void
addNarrowRows(const Capsule& capsule, const RowPlaces& places, int count, const BatchBytes& bytes) {
    const PairSteps steps = pairStepsOf(capsule);
    if (count > 4) {
        addRowPairs<4>(places, 0, steps.along, steps.across, capsule.reachLanes, capsule.recedeLanes,
                       bytes.rowBytes, bytes.offsets, bytes.kept);
    } else if (count > 2) {
        addRowPairs<2>(places, 0, steps.along, steps.across, capsule.reachLanes, capsule.recedeLanes,
                       bytes.rowBytes, bytes.offsets, bytes.kept);
    } else {
        addRowPairs<1>(places, 0, steps.along, steps.across, capsule.reachLanes, capsule.recedeLanes,
                       bytes.rowBytes, bytes.offsets, bytes.kept);
    }
}

// A batch with a row wider than four pixels: row by row, two narrow
// neighbours together, a wide row eight pixels at a time.
__attribute__((target("avx2,fma"), always_inline)) inline void
addRowsOneByOne(const Capsule& capsule, const RowPlaces& places, int count, const BatchBytes& bytes) {
    alignas(32) int froms[8];
    alignas(32) int tos[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(froms), bytes.fromRows);
    _mm256_store_si256(reinterpret_cast<__m256i*>(tos), bytes.toRows);
    const PairSteps steps = pairStepsOf(capsule);
    const __m256 reachLanes = capsule.reachLanes;
    const __m256 recedeLanes = capsule.recedeLanes;
    for (int k = 0; k < count; ++k) {
        const int from = froms[k];
        const int to = tos[k];
        if (from > to) {
            continue;
        }
        if (to - from < 4 && k + 1 < count && froms[k + 1] <= tos[k + 1] && tos[k + 1] - froms[k + 1] < 4) {
            // This row and the next, four pixels each.
            addRowPairs<1>(places, k, steps.along, steps.across, reachLanes, recedeLanes, bytes.rowBytes,
                           bytes.offsets + k,
                           _mm256_permutevar8x32_epi32(bytes.kept, _mm256_add_epi32(_mm256_set1_epi32(k),
                                                                                   _mm256_setr_epi32(0, 1, 2, 3, 4,
                                                                                                     5, 6, 7))));
            ++k;
            continue;
        }
        // (rows as wide are rare: their steps are worked out here)
        const auto ux = static_cast<float>(capsule.ux);
        const auto uy = static_cast<float>(capsule.uy);
        const __m256 lanes = _mm256_setr_ps(0.0F, 1.0F, 2.0F, 3.0F, 4.0F, 5.0F, 6.0F, 7.0F);
        const __m256 laneAlong = rounded(_mm256_mul_ps(lanes, _mm256_set1_ps(ux)));
        const __m256 laneAcross = rounded(_mm256_mul_ps(lanes, _mm256_set1_ps(uy)));
        const __m256 groupAlong = _mm256_set1_ps(static_cast<float>(8.0 * capsule.ux));
        const __m256 groupAcross = _mm256_set1_ps(static_cast<float>(8.0 * capsule.uy));
        const __m256i lane = _mm256_set1_epi32(k);
        __m256 before = _mm256_sub_ps(_mm256_permutevar8x32_ps(places.befores, lane), laneAlong);
        __m256 past = _mm256_add_ps(_mm256_permutevar8x32_ps(places.pasts, lane), laneAlong);
        __m256 off = _mm256_sub_ps(_mm256_permutevar8x32_ps(places.acrosses, lane), laneAcross);
        std::uint8_t* row = bytes.rowBytes + bytes.offsets[k];
        for (int x = from; x <= to; x += 8, row += 8) {
            // Pixels past the row's last column keep what they hold (the
            // bytes past the strip stay 0).
            const __m128i shares = _mm_and_si128(coverageBytes(before, past, off, reachLanes, recedeLanes),
                                                 keepFirst(std::min(to - x + 1, 8)));
            const __m128i held = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row), _mm_adds_epu8(held, shares));
            before = _mm256_sub_ps(before, groupAlong);
            past = _mm256_add_ps(past, groupAlong);
            off = _mm256_sub_ps(off, groupAcross);
        }
    }
}

} // namespace tovrin::desktop::curvedistances::steps
