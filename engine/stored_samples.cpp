#include "engine/stored_samples.h"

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

StoredSamples::RangeSums StoredSamples::sums(std::uint64_t from, std::uint64_t to) const {
    RangeSums result;
    result.count = to - from;
    if (result.count == 0) {
        return result;
    }
    double sum = 0.0;
    double sumSquares = 0.0;
    values_.forEachSpan(from, to, [&](const double* v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            sum += v[i];
            sumSquares += v[i] * v[i];
        }
    });
    result.sum = sum;
    result.sumSquares = sumSquares;
    result.mean = sum / static_cast<double>(result.count);
    result.m2 = secondMoment(from, to, result.mean);
    return result;
}

double StoredSamples::secondMoment(std::uint64_t from, std::uint64_t to, double mean) const {
    double m2 = 0.0;
    values_.forEachSpan(from, to, [&](const double* v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const double d = v[i] - mean;
            m2 += d * d;
        }
    });
    return m2;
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
