#include "desktop/displays/curve_raster_wide_blend.h"

#include "core/processor_features.h"
#include "desktop/displays/curve_raster_lanes.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define TOVRIN_CURVE_WIDE_BLEND 1
#include <immintrin.h>
#endif

namespace tovrin::desktop::curvewideblend {

#ifdef TOVRIN_CURVE_WIDE_BLEND

bool available() {
    return processorHasAvx2();
}

namespace {

// x * a / 255 for each 16-bit lane, rounded as the raster engine rounds.
__attribute__((target("avx2"), always_inline)) inline __m256i wideMultiply(__m256i x, __m256i a) {
    const __m256i t = _mm256_mullo_epi16(x, a);
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(128)), 8);
}

// Source-over of the colour at each pixel's coverage onto the pixels, in
// 16-bit lanes (four per pixel).
__attribute__((target("avx2"), always_inline)) inline __m256i sourceOver(__m256i colour, __m256i covers,
                                                                         __m256i destination) {
    const __m256i s = wideMultiply(colour, covers);
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xff), 0xff);
    return _mm256_add_epi16(s, wideMultiply(destination, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha)));
}

// Four pixels' coverage (four bytes, in pixel order) blended onto them, in
// one register of 16-bit lanes: a row of a thin stroke covers four pixels or
// fewer, and this is half the work of eight.
__attribute__((target("avx2"), always_inline)) inline void blendFour(std::uint32_t* pixels, std::uint32_t covered,
                                                                     __m256i colour) {
    const __m128i spread = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const __m256i shares =
        _mm256_cvtepu8_epi16(_mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(covered)), spread));
    const __m256i before =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)));
    // Pixels 0-1 in the low half, 2-3 in the high one.
    const __m256i after = sourceOver(colour, shares, before);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels),
                     _mm_packus_epi16(_mm256_castsi256_si128(after), _mm256_extracti128_si256(after, 1)));
}

// The pixels of a group that the clip cuts, one at a time.
inline void blendCut(std::uint32_t* pixels, std::uint64_t covered, int column, int count, int clipLeft,
                     int clipRight, std::uint32_t source) {
    for (int k = 0; k < count; ++k) {
        const auto share = static_cast<std::uint32_t>((covered >> (8 * k)) & 0xff);
        if (share != 0 && column + k >= clipLeft && column + k <= clipRight) {
            pixels[column + k] = curvelanes::blendOnePixel(pixels[column + k], share, source);
        }
    }
}

// A group's coverage bytes as one word, left cleared.
template <typename Word>
inline Word takeCoverage(std::uint8_t* bytes) {
    Word covered = 0;
    std::memcpy(&covered, bytes, sizeof covered);
    if (covered != 0) {
        std::memset(bytes, 0, sizeof covered);
    }
    return covered;
}

// One row's columns [from, to] (pixels and coverage indexed by column), in
// groups of eight from `from` on; a last group of four or fewer goes as
// four.
__attribute__((target("avx2"), always_inline)) inline void blendRow(std::uint32_t* pixels,
                                                                    std::uint8_t* coverage, int from, int to,
                                                                    int clipLeft, int clipRight,
                                                                    __m256i colour, std::uint32_t source) {
    const __m256i zero = _mm256_setzero_si256();
    // Each pixel's coverage byte into its four bytes (pixels 0-3 in the low
    // half, 4-7 in the high one).
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5,
                                            5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    int column = from;
    for (; to - column >= 4; column += 8) {
        const auto covered = takeCoverage<std::uint64_t>(coverage + column);
        if (covered == 0) {
            continue;
        }
        if (column >= clipLeft && column + 7 <= clipRight) {
            const __m256i shares =
                _mm256_shuffle_epi8(_mm256_set1_epi64x(static_cast<long long>(covered)), spread);
            const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + column));
            // Pixels 0-1 and 4-5 in the low unpacking, 2-3 and 6-7 in the high.
            const __m256i low =
                sourceOver(colour, _mm256_unpacklo_epi8(shares, zero), _mm256_unpacklo_epi8(before, zero));
            const __m256i high =
                sourceOver(colour, _mm256_unpackhi_epi8(shares, zero), _mm256_unpackhi_epi8(before, zero));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + column), _mm256_packus_epi16(low, high));
            continue;
        }
        blendCut(pixels, covered, column, 8, clipLeft, clipRight, source);
    }
    if (column > to) {
        return;
    }
    // (past `to` the coverage is 0)
    const auto covered = takeCoverage<std::uint32_t>(coverage + column);
    if (covered == 0) {
        return;
    }
    if (column >= clipLeft && column + 3 <= clipRight) {
        blendFour(pixels + column, covered, colour);
        return;
    }
    blendCut(pixels, covered, column, 4, clipLeft, clipRight, source);
}

// A row's covered columns [from, to], its span left as none; false where it
// has none.
inline bool takeSpan(const Rows& rows, int row, int& from, int& to) {
    from = rows.rowFrom[row];
    to = rows.rowTo[row];
    if (from > to) {
        return false;
    }
    rows.rowFrom[row] = INT_MAX;
    rows.rowTo[row] = -1;
    return true;
}

// Rows outside the clip: their coverage cleared, nothing blended.
void clearRows(const Rows& rows, int first, int last) {
    for (int row = first; row <= last; ++row) {
        int from = 0;
        int to = 0;
        if (!takeSpan(rows, row, from, to)) {
            continue;
        }
        std::memset(rows.coverage + row * rows.coverageStride + from, 0, static_cast<std::size_t>(to - from + 1));
    }
}

} // namespace

__attribute__((target("avx2"))) void blendRows(const Rows& rows, Drawn& drawn) {
    // The colour in 16-bit lanes, twice per 128-bit half.
    const __m256i colour =
        _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(rows.source)), _mm256_setzero_si256());
    const int first = std::max(rows.first, rows.clipTop);
    const int last = std::min(rows.last, rows.clipBottom);
    if (first > last) {
        clearRows(rows, rows.first, rows.last);
        return;
    }
    clearRows(rows, rows.first, first - 1);
    clearRows(rows, last + 1, rows.last);
    int left = drawn.left;
    int right = drawn.right;
    int top = INT_MAX;
    int bottom = -1;
    // The pixels of a row a few ahead are asked for before its turn: a
    // run's rows lie a whole image row apart, and each would else wait for
    // its pixels to come in. (Only rows within the clip, at columns held
    // within it: their pixels are the image's. A row without columns asks
    // for a line it does not need, which costs less than asking whether.)
    constexpr int kRowsAhead = 8;
    const bool askAhead = rows.clipLeft <= rows.clipRight;
    for (int row = first; row <= last; ++row) {
        const int ahead = row + kRowsAhead;
        if (askAhead && ahead <= last) {
            const std::uint32_t* const aheadPixels = rows.pixels + ahead * rows.pixelStride;
            _mm_prefetch(reinterpret_cast<const char*>(
                             aheadPixels + std::clamp(rows.rowFrom[ahead], rows.clipLeft, rows.clipRight)),
                         _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(
                             aheadPixels + std::clamp(rows.rowTo[ahead], rows.clipLeft, rows.clipRight)),
                         _MM_HINT_T0);
        }
        int from = 0;
        int to = 0;
        if (!takeSpan(rows, row, from, to)) {
            continue;
        }
        blendRow(rows.pixels + row * rows.pixelStride, rows.coverage + row * rows.coverageStride, from, to,
                 rows.clipLeft, rows.clipRight, colour, rows.source);
        left = std::min(left, from);
        right = std::max(right, to);
        top = top == INT_MAX ? row : top;
        bottom = row;
    }
    drawn.left = left;
    drawn.right = right;
    drawn.top = std::min(drawn.top, top);
    drawn.bottom = std::max(drawn.bottom, bottom);
}

#else

bool available() {
    return false;
}

void blendRows(const Rows&, Drawn&) {}

#endif

} // namespace tovrin::desktop::curvewideblend
