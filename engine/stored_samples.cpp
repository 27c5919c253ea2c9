#include "engine/stored_samples.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovrin {

bool StoredSamples::anyBit(std::uint64_t from, std::uint64_t to, unsigned shift) const {
    while (from < to) {
        const std::uint64_t word = from >> 5;
        const std::uint64_t first = from & 31;
        const std::uint64_t last = std::min<std::uint64_t>(32, first + (to - from)); // one past, within the word
        const std::uint64_t span = last - first;
        const std::uint64_t mask = (span == 32 ? 0xffffffffULL : ((std::uint64_t{1} << span) - 1)) << first;
        if (((flags_[word] >> shift) & mask) != 0) {
            return true;
        }
        from += span;
    }
    return false;
}

std::uint64_t StoredSamples::flagsIn(std::uint64_t from, std::uint64_t to) const {
    std::uint64_t found = 0;
    while (from < to) {
        const std::uint64_t first = from & 31;
        const std::uint64_t span = std::min<std::uint64_t>(32, first + (to - from)) - first;
        const std::uint64_t mask = (span == 32 ? 0xffffffffULL : ((std::uint64_t{1} << span) - 1)) << first;
        found |= flags_[from >> 5] & (mask | (mask << 32));
        from += span;
    }
    return found;
}

std::uint64_t StoredSamples::firstAtOrAfter(double t, std::uint64_t from, std::uint64_t to) const {
    while (from < to) {
        const std::uint64_t middle = from + (to - from) / 2;
        if (times_.at(middle) < t) {
            from = middle + 1;
        } else {
            to = middle;
        }
    }
    return from;
}

namespace {

// One pass over stored values in two lanes: the plain sums, the sums of the
// values less the first (whose spread gives M2 without the cancellation of
// the plain sums) and, when asked, the extremes with where each lane first
// holds its own (as an offset from the first value). Every caller gets the
// same additions in the same order, so the same bits.
struct StoredSumLanes {
    double sum[2] = {0.0, 0.0};
    double squares[2] = {0.0, 0.0};
    double shifted[2] = {0.0, 0.0};
    double shiftedSquares[2] = {0.0, 0.0};
    double low[2] = {0.0, 0.0};
    double high[2] = {0.0, 0.0};
    double lowAt[2] = {0.0, 0.0};
    double highAt[2] = {0.0, 0.0};
};

// The lanes over one span whose first value is `offset` values after the
// range's first: lane 0 takes the even elements and the odd one left at the
// end, lane 1 the odd elements. A lane's extreme moves only to a value
// beyond it, so its offset stays that of the first value equal to it.
template <bool withExtremes>
void sumStoredSpan(StoredSumLanes& lanes, double shift, const double* v, std::size_t n, double offset) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Both lanes in one register: each lane gets the same operations in the
    // same order as the plain loop below, so the same bits.
    __m128d s = _mm_loadu_pd(lanes.sum);
    __m128d q = _mm_loadu_pd(lanes.squares);
    __m128d d = _mm_loadu_pd(lanes.shifted);
    __m128d e = _mm_loadu_pd(lanes.shiftedSquares);
    __m128d l = _mm_loadu_pd(lanes.low);
    __m128d h = _mm_loadu_pd(lanes.high);
    __m128d lAt = _mm_loadu_pd(lanes.lowAt);
    __m128d hAt = _mm_loadu_pd(lanes.highAt);
    __m128d at = _mm_set_pd(offset + 1.0, offset);
    const __m128d two = _mm_set1_pd(2.0);
    const __m128d by = _mm_set1_pd(shift);
    for (; i + 2 <= n; i += 2) {
        const __m128d x = _mm_loadu_pd(v + i);
        s = _mm_add_pd(s, x);
        q = _mm_add_pd(q, _mm_mul_pd(x, x));
        const __m128d a = _mm_sub_pd(x, by);
        d = _mm_add_pd(d, a);
        e = _mm_add_pd(e, _mm_mul_pd(a, a));
        if constexpr (withExtremes) {
            // (x < l ? x : l) and (x > h ? x : h), as std::min(l, x) and std::max(h, x).
            const __m128d lower = _mm_cmplt_pd(x, l);
            const __m128d higher = _mm_cmpgt_pd(x, h);
            lAt = _mm_or_pd(_mm_and_pd(lower, at), _mm_andnot_pd(lower, lAt));
            hAt = _mm_or_pd(_mm_and_pd(higher, at), _mm_andnot_pd(higher, hAt));
            l = _mm_min_pd(x, l);
            h = _mm_max_pd(x, h);
            at = _mm_add_pd(at, two);
        }
    }
    _mm_storeu_pd(lanes.sum, s);
    _mm_storeu_pd(lanes.squares, q);
    _mm_storeu_pd(lanes.shifted, d);
    _mm_storeu_pd(lanes.shiftedSquares, e);
    _mm_storeu_pd(lanes.low, l);
    _mm_storeu_pd(lanes.high, h);
    _mm_storeu_pd(lanes.lowAt, lAt);
    _mm_storeu_pd(lanes.highAt, hAt);
#else
    for (; i + 2 <= n; i += 2) {
        for (int k = 0; k < 2; ++k) {
            const double x = v[i + k];
            lanes.sum[k] += x;
            lanes.squares[k] += x * x;
            const double a = x - shift;
            lanes.shifted[k] += a;
            lanes.shiftedSquares[k] += a * a;
            if constexpr (withExtremes) {
                lanes.lowAt[k] = x < lanes.low[k] ? offset + static_cast<double>(i + k) : lanes.lowAt[k];
                lanes.highAt[k] = x > lanes.high[k] ? offset + static_cast<double>(i + k) : lanes.highAt[k];
                lanes.low[k] = std::min(lanes.low[k], x);
                lanes.high[k] = std::max(lanes.high[k], x);
            }
        }
    }
#endif
    if (i < n) {
        const double x = v[i];
        const double a = x - shift;
        lanes.sum[0] += x;
        lanes.squares[0] += x * x;
        lanes.shifted[0] += a;
        lanes.shiftedSquares[0] += a * a;
        if constexpr (withExtremes) {
            lanes.lowAt[0] = x < lanes.low[0] ? offset + static_cast<double>(i) : lanes.lowAt[0];
            lanes.highAt[0] = x > lanes.high[0] ? offset + static_cast<double>(i) : lanes.highAt[0];
            lanes.low[0] = std::min(lanes.low[0], x);
            lanes.high[0] = std::max(lanes.high[0], x);
        }
    }
}

// Both lanes start from the first value, which sits at offset 0.
template <bool withExtremes, typename Values>
StoredSumLanes sumStoredValues(const Values& values, std::uint64_t from, std::uint64_t to) {
    StoredSumLanes lanes;
    const double shift = values[from];
    lanes.low[0] = lanes.low[1] = lanes.high[0] = lanes.high[1] = shift;
    double offset = 0.0;
    values.forEachSpan(from, to, [&](const double* v, std::size_t n) {
        sumStoredSpan<withExtremes>(lanes, shift, v, n, offset);
        offset += static_cast<double>(n);
    });
    return lanes;
}

// Where the smaller (larger) of the two lanes' extremes first occurs: a
// lane whose own extreme is not equal to it holds no value equal to it.
std::uint64_t firstOfLanes(double extreme, const double (&lane)[2], const double (&at)[2]) {
    const double offset = lane[0] == extreme && (lane[1] != extreme || at[0] < at[1]) ? at[0] : at[1];
    return static_cast<std::uint64_t>(offset);
}

StoredSamples::RangeSums storedRangeSums(const StoredSumLanes& lanes, std::uint64_t count) {
    StoredSamples::RangeSums result;
    result.count = count;
    const double n = static_cast<double>(count);
    const double d = lanes.shifted[0] + lanes.shifted[1];
    result.sum = lanes.sum[0] + lanes.sum[1];
    result.sumSquares = lanes.squares[0] + lanes.squares[1];
    result.mean = result.sum / n;
    result.m2 = std::max(lanes.shiftedSquares[0] + lanes.shiftedSquares[1] - d * d / n, 0.0);
    return result;
}

} // namespace

StoredSamples::RangeSums StoredSamples::sums(std::uint64_t from, std::uint64_t to) const {
    if (to == from) {
        return RangeSums{};
    }
    return storedRangeSums(sumStoredValues<false>(values_, from, to), to - from);
}

StoredSamples::RangeSummary StoredSamples::summary(std::uint64_t from, std::uint64_t to) const {
    RangeSummary result;
    const StoredSumLanes lanes = sumStoredValues<true>(values_, from, to);
    result.sums = storedRangeSums(lanes, to - from);
    result.minimum = std::min(lanes.low[0], lanes.low[1]);
    result.maximum = std::max(lanes.high[0], lanes.high[1]);
    result.minimumAt = from + firstOfLanes(result.minimum, lanes.low, lanes.lowAt);
    result.maximumAt = from + firstOfLanes(result.maximum, lanes.high, lanes.highAt);
    const std::uint64_t flags = flagsIn(from, to);
    result.gap = (flags & 0xffffffffULL) != 0;
    result.alarm = (flags >> 32) != 0;
    return result;
}

// Two passes, each without a branch on the data: the extremes and sums in
// four lanes, then the first position of each extreme.
StoredSamples::RangeExtremes StoredSamples::extremes(std::uint64_t from, std::uint64_t to) const {
    double low[4] = {values_[from], values_[from], values_[from], values_[from]};
    double high[4] = {low[0], low[0], low[0], low[0]};
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    double squares[4] = {0.0, 0.0, 0.0, 0.0};
    values_.forEachSpan(from, to, [&](const double* v, std::size_t n) {
        // Lanes in locals, so that they stay in registers.
        double l0 = low[0], l1 = low[1], l2 = low[2], l3 = low[3];
        double h0 = high[0], h1 = high[1], h2 = high[2], h3 = high[3];
        double s0 = sum[0], s1 = sum[1], s2 = sum[2], s3 = sum[3];
        double q0 = squares[0], q1 = squares[1], q2 = squares[2], q3 = squares[3];
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            l0 = std::min(l0, v[i]);
            l1 = std::min(l1, v[i + 1]);
            l2 = std::min(l2, v[i + 2]);
            l3 = std::min(l3, v[i + 3]);
            h0 = std::max(h0, v[i]);
            h1 = std::max(h1, v[i + 1]);
            h2 = std::max(h2, v[i + 2]);
            h3 = std::max(h3, v[i + 3]);
            s0 += v[i];
            s1 += v[i + 1];
            s2 += v[i + 2];
            s3 += v[i + 3];
            q0 += v[i] * v[i];
            q1 += v[i + 1] * v[i + 1];
            q2 += v[i + 2] * v[i + 2];
            q3 += v[i + 3] * v[i + 3];
        }
        for (; i < n; ++i) {
            l0 = std::min(l0, v[i]);
            h0 = std::max(h0, v[i]);
            s0 += v[i];
            q0 += v[i] * v[i];
        }
        low[0] = l0, low[1] = l1, low[2] = l2, low[3] = l3;
        high[0] = h0, high[1] = h1, high[2] = h2, high[3] = h3;
        sum[0] = s0, sum[1] = s1, sum[2] = s2, sum[3] = s3;
        squares[0] = q0, squares[1] = q1, squares[2] = q2, squares[3] = q3;
    });
    const double minimum = std::min(std::min(low[0], low[1]), std::min(low[2], low[3]));
    const double maximum = std::max(std::max(high[0], high[1]), std::max(high[2], high[3]));
    RangeExtremes result;
    result.sum = (sum[0] + sum[1]) + (sum[2] + sum[3]);
    result.sumSquares = (squares[0] + squares[1]) + (squares[2] + squares[3]);
    // The first of equal extremes, as a walk in time order keeps it.
    bool minimumFound = false;
    bool maximumFound = false;
    std::uint64_t position = from;
    values_.forEachSpan(from, to, [&](const double* v, std::size_t n) {
        if (!minimumFound) {
            const double* found = std::find(v, v + n, minimum);
            if (found != v + n) {
                result.minimum = position + static_cast<std::uint64_t>(found - v);
                minimumFound = true;
            }
        }
        if (!maximumFound) {
            const double* found = std::find(v, v + n, maximum);
            if (found != v + n) {
                result.maximum = position + static_cast<std::uint64_t>(found - v);
                maximumFound = true;
            }
        }
        position += n;
    });
    return result;
}


std::uint64_t StoredSamples::appendClockedRun(std::uint64_t offset, std::uint64_t count, const double* times,
                                              const double* values, bool gap, const std::uint8_t* marks,
                                              std::uint8_t alarmMark) {
    const std::uint64_t first = values_.endPosition();
    times_.appendClockedRun(first, offset, count, times);
    // The flag bits as appendValue sets them, a word at a time. A first
    // word that is not a word's start yet has no word of its own takes that
    // sample's bits the way appendValue puts them.
    std::uint64_t k = 0;
    if (count > 0 && flags_.empty() && (first & 31) != 0) {
        appendValue(values[0], gap, (marks[0] & alarmMark) != 0);
        k = 1;
    }
    for (std::uint64_t position = first + k; k < count;) {
        const unsigned shift = static_cast<unsigned>(position & 31);
        const std::uint64_t n = std::min<std::uint64_t>(32 - shift, count - k);
        std::uint64_t word = k == 0 && gap ? std::uint64_t{1} << shift : 0;
        for (std::uint64_t j = 0; j < n; ++j) {
            word |= static_cast<std::uint64_t>((marks[k + j] & alarmMark) != 0) << (32 + shift + j);
        }
        if (shift == 0 || flags_.empty()) {
            flags_.push_back(word);
        } else if (word != 0) {
            flags_.back() |= word;
        }
        position += n;
        k += n;
    }
    const std::uint64_t held = values_.endPosition() - first; // the sample appendValue took
    values_.append(values + held, static_cast<std::size_t>(count - held));
    return first;
}

void StoredSamples::dropBefore(std::uint64_t position) {
    values_.dropBefore(position);
    flags_.dropBefore(position >> 5);
    times_.dropBefore(values_.frontPosition());
}

void StoredSamples::clear() {
    // Positions go on from the next flag word, so a word holds the flags of
    // one stretch of positions only.
    const std::uint64_t next = (values_.endPosition() + 31) & ~std::uint64_t{31};
    values_.restartAt(next);
    flags_.restartAt(next >> 5);
    times_.clear();
}

} // namespace tovrin
