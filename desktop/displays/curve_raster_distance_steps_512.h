#pragma once

// The steps of the curve raster's distances that differ where the processor
// has 512-bit lanes: a batch's eight rows' places in one register of double
// lanes, and a thin stroke's rows four to a register (against two in 256-bit
// lanes), which halves the instructions that most of a curve's pixels take.
// The places are the same values as four by four; the coverage takes the
// more exact reciprocal square root of these lanes, so a pixel's may differ
// from the 256-bit lanes' by a step. Only curve_raster_distances.cpp
// includes this, where the processor's lanes were asked for first.

#include "desktop/displays/curve_raster_distance_steps.h"

namespace tovrin::desktop::curvedistances::steps {

// (the instructions the 512-bit steps and the loop built from them take)
#define TOVRIN_LANES_512 "avx2,fma,avx512f,avx512vl,avx512bw,avx512dq"

// The batch's eight rows at once, as rowBatchOf gives them.
__attribute__((target(TOVRIN_LANES_512), always_inline)) inline RowBatch
rowBatchOf512(const Capsule& capsule, const CoverageStrip& strip, int batch) {
    const __m512d offsetY =
        _mm512_add_pd(_mm512_set1_pd(batch + 0.5 - capsule.ay), _mm512_setr_pd(0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0));
    const __m512d lowest = _mm512_set1_pd(capsule.lowest);
    const __m512d highest = _mm512_set1_pd(capsule.highest);
    const __m512d ax = _mm512_set1_pd(capsule.ax - 0.5);
    __m512d low = lowest;
    __m512d high = highest;
    if (!capsule.level) {
        const __m512d middle = _mm512_fmadd_pd(offsetY, _mm512_set1_pd(capsule.crossing), ax);
        const __m512d half = _mm512_set1_pd(capsule.halfAcross);
        low = _mm512_min_pd(_mm512_max_pd(low, _mm512_sub_pd(middle, half)), highest);
        high = _mm512_max_pd(_mm512_min_pd(high, _mm512_add_pd(middle, half)), lowest);
    }
    const __m512d from = _mm512_max_pd(_mm512_roundscale_pd(low, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC),
                                       _mm512_set1_pd(strip.left));
    const __m512d to = _mm512_min_pd(_mm512_roundscale_pd(high, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC),
                                     _mm512_set1_pd(strip.right - 1.0));
    const __m512d offsetX = _mm512_sub_pd(from, ax);
    const __m512d ux = _mm512_set1_pd(capsule.ux);
    const __m512d uy = _mm512_set1_pd(capsule.uy);
    const __m512d along = _mm512_fmadd_pd(offsetY, uy, _mm512_mul_pd(offsetX, ux));
    const __m512d across = _mm512_fmsub_pd(offsetY, ux, _mm512_mul_pd(offsetX, uy));
    return {_mm512_cvttpd_epi32(from), _mm512_cvttpd_epi32(to),
            RowPlaces{_mm512_cvtpd_ps(_mm512_sub_pd(_mm512_setzero_pd(), along)),
                      _mm512_cvtpd_ps(_mm512_sub_pd(along, _mm512_set1_pd(capsule.length))),
                      _mm512_cvtpd_ps(across)}};
}

// The eight rows' places and the pen, each spread over the four lanes of
// its row's pixels.
struct QuadRows {
    __m512 befores;
    __m512 pasts;
    __m512 acrosses;
    __m512 along; // a row's pixels' steps: lanes 0-3 of each row 0, 1, 2, 3
    __m512 across;
    __m512 reach;
    __m512 recede;
};

// Four rows' coverage in bytes, row k's four in bytes 4k to 4k + 3, from
// the rows `rows` names (four lanes each): coverageValues in 512-bit lanes.
__attribute__((target(TOVRIN_LANES_512), always_inline)) inline __m128i fourRowsCoverage(const QuadRows& quad,
                                                                                        __m512i rows) {
    const __m512 zero = _mm512_setzero_ps();
    const __m512 before = _mm512_sub_ps(_mm512_permutexvar_ps(rows, quad.befores), quad.along);
    const __m512 past = _mm512_add_ps(_mm512_permutexvar_ps(rows, quad.pasts), quad.along);
    const __m512 off = _mm512_sub_ps(_mm512_permutexvar_ps(rows, quad.acrosses), quad.across);
    const __m512 beyond = _mm512_max_ps(_mm512_max_ps(before, past), zero);
    const __m512 squared = _mm512_fmadd_ps(beyond, beyond, _mm512_mul_ps(off, off));
    const __m512 inverse = _mm512_rsqrt14_ps(_mm512_max_ps(squared, _mm512_set1_ps(1e-12F)));
    const __m512 distance = _mm512_mul_ps(_mm512_fmadd_ps(beyond, quad.recede, squared), inverse);
    const __m512 covered =
        _mm512_min_ps(_mm512_max_ps(_mm512_sub_ps(quad.reach, distance), zero), _mm512_set1_ps(1.0F));
    // (each value 0 to 255, which the saturating narrowing keeps)
    return _mm512_cvtusepi32_epi8(
        _mm512_cvttps_epi32(_mm512_fmadd_ps(covered, _mm512_set1_ps(255.0F), _mm512_set1_ps(0.5F))));
}

// Every row of the batch within four pixels (as addNarrowRows takes them),
// four rows to a register: all eight rows where the batch has more than
// four, else the first four.
__attribute__((target(TOVRIN_LANES_512), always_inline)) inline void
addNarrowRows512(const Capsule& capsule, const RowPlaces& places, int count, const BatchBytes& bytes) {
    const __m512 quadLanes = _mm512_setr_ps(0.0F, 1.0F, 2.0F, 3.0F, 0.0F, 1.0F, 2.0F, 3.0F, 0.0F, 1.0F, 2.0F,
                                            3.0F, 0.0F, 1.0F, 2.0F, 3.0F);
    QuadRows quad;
    quad.befores = _mm512_zextps256_ps512(places.befores);
    quad.pasts = _mm512_zextps256_ps512(places.pasts);
    quad.acrosses = _mm512_zextps256_ps512(places.acrosses);
    // (each product rounded on its own, as in the 256-bit lanes)
    quad.along = _mm512_mul_ps(quadLanes, _mm512_set1_ps(static_cast<float>(capsule.ux)));
    quad.across = _mm512_mul_ps(quadLanes, _mm512_set1_ps(static_cast<float>(capsule.uy)));
    __asm__("" : "+v"(quad.along), "+v"(quad.across));
    quad.reach = _mm512_broadcast_f32x8(capsule.reachLanes);
    quad.recede = _mm512_broadcast_f32x8(capsule.recedeLanes);
    const __m512i firstFour = _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const __m128i low = fourRowsCoverage(quad, firstFour);
    addToRowWords<4>(bytes.rowBytes, bytes.offsets, _mm_and_si128(low, _mm256_castsi256_si128(bytes.kept)));
    if (count > 4) {
        const __m128i high = fourRowsCoverage(quad, _mm512_add_epi32(firstFour, _mm512_set1_epi32(4)));
        addToRowWords<4>(bytes.rowBytes, bytes.offsets + 4,
                         _mm_and_si128(high, _mm256_extracti128_si256(bytes.kept, 1)));
    }
}

} // namespace tovrin::desktop::curvedistances::steps
