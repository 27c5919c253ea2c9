#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tovrin {

// The values that are not finite, two at a time in one vector register
// (written out, since the compiler keeps the plain loop scalar): a filter's
// input is checked this way a chunk at a time.
inline std::uint64_t nonFiniteCount(const double* values, std::size_t n) {
    using Lanes = double __attribute__((vector_size(16)));
    using LaneCounts = std::int64_t __attribute__((vector_size(16)));
    constexpr double kLargest = std::numeric_limits<double>::max();
    const Lanes largest = {kLargest, kLargest};
    const LaneCounts magnitude = {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()};
    LaneCounts counts = {0, 0};
    std::size_t k = 0;
    for (; k + 2 <= n; k += 2) {
        Lanes v;
        std::memcpy(&v, values + k, sizeof v);
        const Lanes size = reinterpret_cast<Lanes>(reinterpret_cast<LaneCounts>(v) & magnitude);
        counts -= ~(size <= largest); // all ones (minus one) where not finite; NaN compares false
    }
    std::uint64_t count = static_cast<std::uint64_t>(counts[0] + counts[1]);
    for (; k < n; ++k) {
        count += std::fabs(values[k]) <= kLargest ? 0u : 1u;
    }
    return count;
}

} // namespace tovrin
