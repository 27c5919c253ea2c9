#pragma once

// The curve raster's pixel arithmetic, one pixel at a time and for several
// neighbouring pixels at once in the processor's 128-bit lanes where it has
// them (every x86-64 has SSE2). Each of the latter gives exactly what the
// one-pixel-at-a-time code gives: the same integer steps in 16-bit lanes,
// where every value stays below 65,536.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#define TOVRIN_CURVE_RASTER_LANES 1
#include <emmintrin.h>
#endif

namespace tovrin::desktop::curvelanes {

// x * a / 255 for each byte of x, rounded as the raster engine rounds.
inline std::uint32_t byteMultiply(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// Source-over of a premultiplied colour at a coverage onto one pixel.
inline std::uint32_t blendOnePixel(std::uint32_t pixel, std::uint32_t covered, std::uint32_t source) {
    if (covered == 255 && (source >> 24) == 255) {
        return source; // a whole pixel of an opaque colour hides what was there
    }
    const std::uint32_t s = byteMultiply(source, covered);
    return s + byteMultiply(pixel, 255 - (s >> 24));
}

#ifdef TOVRIN_CURVE_RASTER_LANES

// Each of eight neighbouring pixels' part of [0, edge), in 1/256 px: pixel
// k covers [256 k, 256 (k + 1)).
inline __m128i eightPixelPartsUpTo(int edge) {
    const __m128i starts = _mm_setr_epi16(0, 256, 512, 768, 1024, 1280, 1536, 1792);
    const __m128i x = _mm_sub_epi16(_mm_set1_epi16(static_cast<short>(edge)), starts);
    return _mm_min_epi16(_mm_max_epi16(x, _mm_setzero_si128()), _mm_set1_epi16(256));
}

// Coverage in 1/256 of 255 per pixel, rounded to bytes and added to the
// eight bytes from `held` on, up to 255.
inline void addRoundedToEightPixels(std::uint8_t* held, __m128i scaled) {
    const __m128i value = _mm_srli_epi16(_mm_add_epi16(scaled, _mm_set1_epi16(128)), 8);
    const __m128i before = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(held));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(held),
                     _mm_adds_epu8(before, _mm_packus_epi16(value, _mm_setzero_si128())));
}

// Eight neighbouring coverage bytes of a row, from `held` on: pixel k
// covers the fixed-point interval [256 k, 256 (k + 1)) (edges given relative
// to the first pixel's start, within [-256, 2304]); it takes its overlap
// with [innerLow, innerHigh] whole and with the rest of [outerLow,
// outerHigh] at side (255 whole), added to what it holds, up to 255.
inline void addEightPixels(std::uint8_t* held, int outerLow, int innerLow, int innerHigh, int outerHigh, int side) {
    const auto upTo = eightPixelPartsUpTo;
    const __m128i inner = _mm_sub_epi16(upTo(innerHigh), upTo(innerLow));
    const __m128i sidePart = _mm_sub_epi16(_mm_sub_epi16(upTo(outerHigh), upTo(outerLow)), inner);
    addRoundedToEightPixels(held, _mm_add_epi16(_mm_mullo_epi16(inner, _mm_set1_epi16(255)),
                                                _mm_mullo_epi16(sidePart, _mm_set1_epi16(static_cast<short>(side)))));
}

// The same for a line covered whole over [low, high] and nothing else.
inline void addEightWholePixels(std::uint8_t* held, int low, int high) {
    const auto upTo = eightPixelPartsUpTo;
    addRoundedToEightPixels(held, _mm_mullo_epi16(_mm_sub_epi16(upTo(high), upTo(low)), _mm_set1_epi16(255)));
}

// x * a / 255 for each 16-bit lane, rounded as the raster engine rounds.
inline __m128i laneMultiply(__m128i x, __m128i a) {
    const __m128i t = _mm_mullo_epi16(x, a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(128)), 8);
}

// Source-over of a premultiplied colour at each of four pixels' coverage
// (four bytes, in pixel order) onto the four pixels.
inline void blendFourPixels(std::uint32_t* pixels, std::uint32_t coverage, std::uint32_t source) {
    const __m128i zero = _mm_setzero_si128();
    __m128i spread = _mm_cvtsi32_si128(static_cast<int>(coverage));
    spread = _mm_unpacklo_epi8(spread, spread);
    spread = _mm_unpacklo_epi16(spread, spread); // each pixel's coverage in its four bytes
    const __m128i colour = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(source)), zero);
    const __m128i full = _mm_set1_epi16(255);
    const auto half = [&](__m128i covered, __m128i destination) {
        const __m128i s = laneMultiply(colour, covered);
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
        return _mm_add_epi16(s, laneMultiply(destination, _mm_sub_epi16(full, alpha)));
    };
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i low = half(_mm_unpacklo_epi8(spread, zero), _mm_unpacklo_epi8(before, zero));
    const __m128i high = half(_mm_unpackhi_epi8(spread, zero), _mm_unpackhi_epi8(before, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm_packus_epi16(low, high));
}

#endif

} // namespace tovrin::desktop::curvelanes
