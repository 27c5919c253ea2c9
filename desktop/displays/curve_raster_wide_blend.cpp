#include "desktop/displays/curve_raster_wide_blend.h"

#include "core/processor_features.h"
#include "desktop/displays/curve_raster_lanes.h"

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

} // namespace

__attribute__((target("avx2"))) void blendRow(std::uint32_t* pixels, std::uint8_t* coverage, int from, int to,
                                              int clipLeft, int clipRight, std::uint32_t source) {
    const __m256i zero = _mm256_setzero_si256();
    // The colour in 16-bit lanes, twice per 128-bit half.
    const __m256i colour = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(source)), zero);
    // Each pixel's coverage byte into its four bytes (pixels 0-3 in the low
    // half, 4-7 in the high one).
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5,
                                            5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    // (in groups at multiples of eight columns, so that every blend of a
    // pixel loads what the last one stored from the same place, whole)
    for (int column = from; column <= to; column += 8) {
        std::uint64_t covered = 0;
        std::memcpy(&covered, coverage + column, sizeof covered);
        if (covered == 0) {
            continue;
        }
        std::memset(coverage + column, 0, sizeof covered);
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
        for (int k = 0; k < 8; ++k) {
            const auto share = static_cast<std::uint32_t>((covered >> (8 * k)) & 0xff);
            if (share != 0 && column + k >= clipLeft && column + k <= clipRight) {
                pixels[column + k] = curvelanes::blendOnePixel(pixels[column + k], share, source);
            }
        }
    }
}

#else

bool available() {
    return false;
}

void blendRow(std::uint32_t*, std::uint8_t*, int, int, int, int, std::uint32_t) {}

#endif

} // namespace tovrin::desktop::curvewideblend
